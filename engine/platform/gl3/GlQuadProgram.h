#pragma once
#include <string>

#include <glm/glm.hpp>

namespace sp {

class GlProgramCache;

/// The one program and vertex layout that the camera-facing quads (GlSpritePass) and the screen
/// layer (GlUiPass) share, with one draw state: blended (colour by alpha, the window's alpha
/// kept opaque), depth tested but not written. A software driver builds a shader variant for
/// every program and draw state it meets, so sharing them spares the first frame those builds.
/// The screen layer is drawn at the near plane, where the depth test passes everywhere.
class GlQuadProgram {
public:
    /// What a quad's pixels are.
    enum Shape : int {
        Picture = 0,  ///< the bound texture times the colour
        Dot = 1,      ///< a particle: a crisp round dot
        Shadow = 2,   ///< a blob shadow: a soft round falloff
        Panel = 3,    ///< a rounded rectangle with an anti-aliased edge
    };
    struct Vertex {
        glm::vec3 pos;    ///< world position, or screen pixels (z 0) for the screen layer
        glm::vec2 uv;
        glm::vec4 color;
        glm::vec2 local;  ///< from the shape's centre: a panel's pixels; -1..1 for dots and shadows
        glm::vec2 half;   ///< half the shape's size in the same units (1 for dots and shadows)
        glm::vec2 param;  ///< corner radius (1 for dots and shadows), Shape
    };

    GlQuadProgram() = default;
    ~GlQuadProgram();
    GlQuadProgram(const GlQuadProgram&) = delete;
    GlQuadProgram& operator=(const GlQuadProgram&) = delete;

    /// Compiles the program; false (and `error`) when the driver refuses it.
    bool init(GlProgramCache& programs, std::string* error);
    /// Describes Vertex in `buffer` to the bound vertex array.
    static void describeVertices(unsigned buffer);
    /// Uses the program with the shared draw state; `viewProj` maps the vertices' positions.
    void begin(const glm::mat4& viewProj) const;
    /// What begin changed, back to what the other passes expect (depth writes on).
    static void end();
    /// The projection of the screen layer: pixels to the whole viewport, at the near plane.
    static glm::mat4 screen(glm::ivec2 viewport);

private:
    unsigned program_ = 0;
    int viewProj_ = -1, tex_ = -1;
};

}  // namespace sp
