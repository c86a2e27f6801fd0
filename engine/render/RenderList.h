#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/ParticleBurst.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace sp {

/// One directional light plus an ambient term.
struct DirectionalLight {
    /// Direction the light travels in (from the sun towards the ground).
    glm::vec3 direction{-0.35f, -1.0f, -0.45f};
    glm::vec3 color{1.0f, 0.97f, 0.9f};
    float intensity = 0.8f;
    glm::vec3 ambient{0.44f, 0.46f, 0.54f};
};

/// A mesh drawn with a world matrix and a material.
struct MeshInstance {
    std::shared_ptr<const Mesh> mesh;
    glm::mat4 world{1.0f};
    Material material;

    /// Drawn blended, after every opaque mesh.
    bool transparent() const { return material.color.a < 0.999f; }
};

/// A textured quad centred at a world point that always faces the camera (order bubbles).
struct Billboard {
    glm::vec3 position{0.0f};
    glm::vec2 size{1.0f};  ///< world units
    std::shared_ptr<Texture> texture;
    glm::vec4 color{1.0f};
};

/// Horizontal anchoring of a text relative to its position.
enum class TextAlign { Left, Center, Right };

/// Screen rectangle in pixels, origin bottom-left, y up.
struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;
};

/// Text placed at a world point, drawn at a constant pixel size facing the viewer.
struct WorldLabel {
    glm::vec3 position{0.0f};
    /// Where `position` falls on the screen: pixels x, y (origin bottom-left) and depth in z (not
    /// above 0: behind the camera, not drawn). Filled in by RenderListArranger.
    glm::vec3 screen{0.0f};
    std::string text;
    float pixelSize = 28.0f;
    glm::vec4 color{1.0f};
    glm::vec4 outlineColor{0.15f, 0.12f, 0.2f, 1.0f};  ///< alpha 0 = no outline
    /// Where the line's glyphs go on the screen (whole pixels, outline not included), centred on
    /// `screen`. Filled in by RenderListArranger.
    ScreenRect box;
};

/// A soft round shadow lying on the floor under an object.
struct BlobShadow {
    glm::vec3 position{0.0f};  ///< centre on the floor
    float radius = 0.5f;
    float opacity = 0.4f;
};

/// A flat (optionally rounded) coloured rectangle.
struct UiPanel {
    ScreenRect rect;
    glm::vec4 color{1.0f};
    float cornerRadius = 0.0f;  ///< pixels
};

/// A texture stretched over a rectangle, tinted.
struct UiImage {
    ScreenRect rect;
    std::shared_ptr<Texture> texture;
    glm::vec4 tint{1.0f};
};

/// One line of text. `position` is the anchor: its x is the left edge, centre or right edge
/// (by `align`), its y is the vertical middle of the line. RenderListArranger measures the line
/// and puts it in `box`; a back-end draws the line there and aligns nothing itself.
struct UiText {
    std::string text;
    glm::vec2 position{0.0f};
    float pixelSize = 32.0f;
    glm::vec4 color{1.0f};
    TextAlign align = TextAlign::Center;
    glm::vec4 outlineColor{0.0f};  ///< alpha 0 = no outline
    bool bold = true;
    /// Where the line's glyphs go (whole pixels, outline not included; the outline reaches
    /// TextShaper::outlinePixels further on every side). Filled in by RenderListArranger.
    ScreenRect box;
};

/// The 2D screen layer, drawn in order on top of the scene.
using UiItem = std::variant<UiPanel, UiImage, UiText>;

/// One frame's draw data, built by the engine (RenderExtractor) and only uploaded and drawn by a
/// back-end, in this order: sky/clear, meshes, blob shadows, particles, billboards, world labels,
/// then the UI items in order. RenderListArranger puts meshes and billboards into the order they
/// are drawn in and places the labels on the screen; the back-end keeps each list's order.
struct RenderList {
    Camera camera;
    DirectionalLight light;
    glm::vec4 clearColor{0.96f, 0.86f, 0.74f, 1.0f};
    /// Opaque before transparent; consecutive instances of one mesh and texture share a draw.
    std::vector<MeshInstance> meshes;
    std::vector<BlobShadow> shadows;
    /// Particles already simulated for this frame.
    std::vector<ParticleSprite> particles;
    /// Far to near, so that their soft edges blend over each other.
    std::vector<Billboard> billboards;
    std::vector<WorldLabel> labels;
    std::vector<UiItem> ui;

    /// Empties every list (keeps camera, light and clear colour).
    void clearItems();

    /// Appends to the UI layer (out of line: keeps variant construction in one place).
    void addUi(const UiPanel& panel);
    void addUi(const UiImage& image);
    void addUi(const UiText& text);
};

}  // namespace sp
