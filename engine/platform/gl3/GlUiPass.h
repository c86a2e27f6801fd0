#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/platform/gl3/GlDrawStats.h"
#include "engine/render/RenderList.h"
#include "engine/render/TextAtlas.h"
#include "engine/render/TextLineCache.h"

namespace sp {

class GlProgramCache;

class GlResourceCache;

/// Draws the world labels and the screen UI on top of the scene: panels, pictures and text lines
/// (drawn by the engine's text component once, kept in one atlas texture), each text in the box
/// the engine placed it in. prepare() runs before the frame's first draw so
/// that atlas uploads never wait for queued draws; draw() then issues the draws.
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

    /// Compiles the program; false (and `error`) when the driver refuses it.
    bool init(GlProgramCache& programs, std::string* error);
    /// Gathers the labels and the UI items into vertices and draw ranges, placing the texts in
    /// the atlas and uploading what changed.
    void prepare(const RenderList& list, GlResourceCache& cache, GlDrawStats& stats);
    void draw(glm::ivec2 viewport, GlDrawStats& stats);
    /// Lets the line cache forget lines not used this frame.
    void endFrame() { text_.endFrame(); }

    /// Where the last frame drew each screen UI text, from the sizes of the pictures it drew.
    const std::vector<TextBox>& textBoxes() const { return textBoxes_; }

private:
    struct Vertex {
        glm::vec2 pos;
        glm::vec2 uv;
        glm::vec4 color;
        glm::vec2 local;
        glm::vec2 half;
        glm::vec2 param;  ///< corner radius, mode (0 textured, 1 rounded panel)
    };
    struct Batch {
        int first;
        int count;
        unsigned texture;
    };

    /// False when the atlas had no room for some text.
    bool gather(const RenderList& list, GlResourceCache& cache, GlDrawStats& stats);
    void quad(const ScreenRect& r, glm::vec4 color, float radius, float mode, GlDrawStats& stats,
              glm::vec4 uv = {0.0f, 0.0f, 1.0f, 1.0f});
    /// Starts a new draw range when the texture changes.
    void useTexture(unsigned texture);
    /// False when the atlas has no room left for the text.
    bool text(const std::string& text, const ScreenRect& box, float pixelSize, bool bold, glm::vec4 color,
              glm::vec4 outlineColor, GlResourceCache& cache, GlDrawStats& stats, ScreenRect* drawn = nullptr);
    void uploadAtlas();

    unsigned program_ = 0;
    int screen_ = -1, tex_ = -1;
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
