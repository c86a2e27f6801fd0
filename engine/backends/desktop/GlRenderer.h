#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/backends/desktop/TextAtlas.h"
#include "engine/backends/desktop/TextRasterizer.h"
#include "engine/render/RenderList.h"

namespace sp {

/// Draws a RenderList with OpenGL 3.3 core or OpenGL ES 3.0 (the same calls and shader sources
/// on both; only GLSL's version line differs): lit meshes (one directional light plus ambient,
/// instanced per mesh and texture), blob shadows, particles and billboards, world labels and the
/// screen UI. Needs a current GL context (DesktopWindow) for its whole life.
class GlRenderer {
public:
    struct Stats {
        int drawCalls = 0;
        int meshInstances = 0;
        int sprites = 0;
        int uiQuads = 0;
    };

    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Compiles the shaders; false (and `error`) when the driver refuses them.
    bool init(std::string* error = nullptr);

    /// Draws the whole frame into the back buffer at `viewport` pixels. The list's camera viewport
    /// is used for projection; pass the same size.
    void draw(const RenderList& list, glm::ivec2 viewport);
    /// Only clears the back buffer (timing comparisons, the first frame).
    void clearOnly(const glm::vec4& color, glm::ivec2 viewport);
    /// Waits until the GPU has finished the frame (for timing).
    void finish();

    /// The back buffer's pixels, rows from the top down, RGBA8.
    std::vector<std::uint8_t> readPixels(glm::ivec2 size) const;
    /// Writes the back buffer as PNG (call after draw, before present).
    bool saveScreenshot(const std::string& path, glm::ivec2 size, std::string* error = nullptr) const;

    const Stats& stats() const { return stats_; }
    /// Width in pixels of a UI text line as this renderer draws it (outline included); the
    /// rendered line is kept for drawing.
    float textWidth(const std::string& text, int pixelSize, bool bold, bool outline);
    /// Where the last frame drew each screen UI text (outline included): tests check the layout.
    struct TextBox {
        std::string text;
        ScreenRect rect;
    };
    const std::vector<TextBox>& uiTextBoxes() const { return textBoxes_; }
    /// True when init found an OpenGL ES context.
    bool gles() const { return gles_; }

private:
    struct GpuMesh;
    struct GpuTexture;
    struct SpriteVertex;
    struct UiVertex;

    GpuMesh* meshFor(const std::shared_ptr<const Mesh>& mesh);
    unsigned textureFor(const std::shared_ptr<Texture>& texture);
    unsigned textureFor(const Texture& texture, const std::shared_ptr<Texture>& owner);
    void drawMeshes(const RenderList& list);
    void drawSprites(const RenderList& list);
    /// Gathers the labels and the screen UI into vertices and draw ranges, placing texts in the
    /// atlas (done before any drawing, so that atlas uploads never wait for queued draws).
    void prepareUi(const RenderList& list);
    bool gatherUi(const RenderList& list);
    void uploadAtlas();
    void drawUi(glm::ivec2 viewport);
    void uiQuad(std::vector<UiVertex>& out, const ScreenRect& r, glm::vec4 color, float radius, float mode,
                glm::vec4 uv = {0.0f, 0.0f, 1.0f, 1.0f});
    /// Starts a new UI draw range when the texture changes.
    void useUiTexture(unsigned texture);
    /// False when the atlas has no room left for the text.
    bool uiText(const UiText& text, ScreenRect* drawn = nullptr);
    void sweepCaches();

    unsigned meshProgram_ = 0;
    unsigned spriteProgram_ = 0;
    unsigned uiProgram_ = 0;
    struct UiBatch {
        int first;
        int count;
        unsigned texture;
    };
    int meshViewProj_ = -1, meshLightDir_ = -1, meshLightColor_ = -1, meshAmbient_ = -1, meshCameraPos_ = -1,
        meshTex_ = -1, meshTextured_ = -1;
    int spriteViewProj_ = -1, spriteTex_ = -1;
    int uiScreen_ = -1, uiTex_ = -1;
    unsigned instanceBuffer_ = 0;
    unsigned spriteVao_ = 0, spriteBuffer_ = 0;
    unsigned uiVao_ = 0, uiBuffer_ = 0;
    std::shared_ptr<Texture> white_;
    std::map<std::uint64_t, std::unique_ptr<GpuMesh>> meshes_;
    std::map<std::uint64_t, std::unique_ptr<GpuTexture>> textures_;
    TextRasterizer text_;
    /// Every text of a frame lives in this one texture: software GL stalls once a frame
    /// references a few dozen distinct textures, and one texture is also one draw.
    TextAtlas atlas_{1024, 512};
    unsigned atlasTexture_ = 0;
    bool atlasFresh_ = false;  ///< the atlas was emptied for this frame: overflow gets own textures
    float maxAnisotropy_ = 1.0f;
    long frame_ = 0;
    bool gles_ = false;
    Stats stats_;
    std::vector<float> instanceData_;
    std::vector<float> sortDepth_;
    std::vector<SpriteVertex> spriteVerts_;
    std::vector<UiVertex> uiVerts_;
    std::vector<UiBatch> uiBatches_;
    std::vector<TextBox> textBoxes_;
    unsigned uiTexture_ = 0;
};

}  // namespace sp
