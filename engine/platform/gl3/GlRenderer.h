#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/platform/gl3/GlDrawStats.h"
#include "engine/platform/gl3/GlMeshPass.h"
#include "engine/platform/gl3/GlProgramCache.h"
#include "engine/platform/gl3/GlQuadProgram.h"
#include "engine/platform/gl3/GlResourceCache.h"
#include "engine/platform/gl3/GlSpritePass.h"
#include "engine/platform/gl3/GlUiPass.h"
#include "engine/render/RenderList.h"

namespace sp {

/// Uploads and draws the engine's RenderList with OpenGL 3.3 core or OpenGL ES 3.0 (the same
/// calls and shader sources on both; only GLSL's version line differs): lit meshes (one
/// directional light plus ambient, instanced per mesh and texture), blob shadows, particles and
/// billboards, world labels and the screen UI, each list in the order the engine gave it. Needs a
/// current GL context (DesktopWindow) for its whole life.
class GlRenderer {
public:
    using Stats = GlDrawStats;
    /// Where the last frame drew a screen UI text (outline included).
    using TextBox = GlUiPass::TextBox;

    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Where compiled programs are kept between runs (GlProgramCache; empty, the default: none).
    /// Set before init.
    void setProgramCacheFolder(std::string folder);
    /// Compiles the shaders (or takes them from the program cache); false (and `error`) when the
    /// driver refuses them.
    bool init(std::string* error = nullptr);
    /// What this run's programs came from.
    const GlProgramCache::Counts& programCounts() const { return programs_.counts(); }

    /// Draws the whole frame into the back buffer at `viewport` pixels. The list's camera viewport
    /// is used for projection; pass the same size.
    void draw(const RenderList& list, glm::ivec2 viewport);
    /// Draws GlStateWarmer's frame into the back buffer, which the next draw clears: a software
    /// driver builds its shader variants for the first frame's draw states now rather than at the
    /// game's first frame. Touches no text, so texts may be measured on another thread meanwhile.
    void warmUp(glm::ivec2 viewport);
    /// Only clears the back buffer (timing comparisons, the first frame).
    void clearOnly(const glm::vec4& color, glm::ivec2 viewport);
    /// Waits until the GPU has finished the frame (for timing).
    void finish();

    /// The back buffer's pixels, rows from the top down, RGBA8.
    std::vector<std::uint8_t> readPixels(glm::ivec2 size) const;
    /// Writes the back buffer as PNG (call after draw, before present).
    bool saveScreenshot(const std::string& path, glm::ivec2 size, std::string* error = nullptr) const;

    const Stats& stats() const { return stats_; }
    /// Where the last frame drew each screen UI text: tests check the layout.
    const std::vector<TextBox>& uiTextBoxes() const { return ui_.textBoxes(); }
    /// True when init found an OpenGL ES context.
    bool gles() const { return gles_; }

private:
    GlProgramCache programs_;
    // Declared first: the passes' GL objects go before the cached meshes and textures.
    GlResourceCache cache_;
    GlQuadProgram quads_;
    GlMeshPass meshes_;
    GlSpritePass sprites_;
    GlUiPass ui_;
    long frame_ = 0;
    bool gles_ = false;
    Stats stats_;
};

}  // namespace sp
