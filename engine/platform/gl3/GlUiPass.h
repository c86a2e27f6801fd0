#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/platform/gl3/GlDrawStats.h"
#include "engine/platform/gl3/GlQuadProgram.h"
#include "engine/render/RenderList.h"
#include "engine/render/TextAtlas.h"
#include "engine/render/TextLineCache.h"

namespace sp {

class GlResourceCache;

/// Draws the world labels and the screen UI on top of the scene: panels, pictures and text lines
/// (drawn by the engine's text component once, kept in one atlas texture), each text in the box
/// the engine placed it in. prepare() runs before the frame's first draw so
/// that atlas uploads never wait for queued draws; draw() then issues the draws, with the
/// sprites' program and draw state (GlQuadProgram), at the near plane.
class GlUiPass {
public:
    /// Where a screen UI text was drawn (outline included).
    struct TextBox {
        std::string text;
        ScreenRect rect;
    };

    GlUiPass() = default;
    ~GlUiPass();
    GlUiPass(const GlUiPass&) = delete;
    GlUiPass& operator=(const GlUiPass&) = delete;

    /// Draws with `program` (GlRenderer's, which outlives the pass).
    void init(const GlQuadProgram& program);
    /// Gathers the labels and the UI items into vertices and draw ranges, placing the texts in
    /// the atlas and uploading what changed.
    void prepare(const RenderList& list, GlResourceCache& cache, GlDrawStats& stats);
    void draw(glm::ivec2 viewport, GlDrawStats& stats);
    /// Lets the line cache forget lines not used this frame.
    void endFrame() { text_.endFrame(); }

    /// Where the last frame drew each screen UI text, from the sizes of the pictures it drew.
    const std::vector<TextBox>& textBoxes() const { return textBoxes_; }

private:
    using Vertex = GlQuadProgram::Vertex;
    struct Batch {
        int first;
        int count;
        unsigned texture;
    };

    /// False when the atlas had no room for some text.
    bool gather(const RenderList& list, GlResourceCache& cache, GlDrawStats& stats);
    void quad(const ScreenRect& r, glm::vec4 color, float radius, GlQuadProgram::Shape shape, GlDrawStats& stats,
              glm::vec4 uv = {0.0f, 0.0f, 1.0f, 1.0f});
    /// Starts a new draw range when the texture changes.
    void useTexture(unsigned texture);
    /// False when the atlas has no room left for the text.
    bool text(const std::string& text, const ScreenRect& box, float pixelSize, bool bold, glm::vec4 color,
              glm::vec4 outlineColor, GlResourceCache& cache, GlDrawStats& stats, ScreenRect* drawn = nullptr);
    void uploadAtlas();

    const GlQuadProgram* program_ = nullptr;
    unsigned vao_ = 0, buffer_ = 0;
    TextLineCache text_;
    /// Every text of a frame lives in this one texture: software GL stalls once a frame
    /// references a few dozen distinct textures, and one texture is also one draw.
    TextAtlas atlas_{1024, 512};
    unsigned atlasTexture_ = 0;
    bool atlasFresh_ = false;  ///< the atlas was emptied for this frame: overflow gets own textures
    std::vector<Vertex> verts_;
    std::vector<Batch> batches_;
    std::vector<TextBox> textBoxes_;
    unsigned texture_ = 0;
};

}  // namespace sp
