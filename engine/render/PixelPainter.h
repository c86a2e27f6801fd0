#pragma once
#include <glm/glm.hpp>

#include "engine/render/Texture.h"

namespace sp {

/// Anti-aliased drawing of simple shapes into a texture, for generated pictures. Coordinates are
/// in pixels with the origin at the bottom-left corner (the texture's first row) and y up.
/// Each shape blends over what is there; call texture.markChanged() when done.
class PixelPainter {
public:
    explicit PixelPainter(Texture& target) : tex_(target) {}

    void fill(glm::vec4 color);
    void circle(glm::vec2 centre, float radius, glm::vec4 color);
    void ring(glm::vec2 centre, float radius, float thickness, glm::vec4 color);
    void ellipse(glm::vec2 centre, glm::vec2 radii, glm::vec4 color);
    /// Axis-aligned rectangle from min to max corner with rounded corners.
    void roundedRect(glm::vec2 min, glm::vec2 max, float radius, glm::vec4 color);
    /// A thick line with round ends.
    void line(glm::vec2 a, glm::vec2 b, float thickness, glm::vec4 color);
    /// A filled triangle.
    void triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec4 color);
    /// Vertical gradient over the whole texture, bottom to top.
    void verticalGradient(glm::vec4 bottom, glm::vec4 top);

private:
    template <class Dist>
    void shape(glm::vec2 min, glm::vec2 max, glm::vec4 color, Dist dist);

    Texture& tex_;
};

}  // namespace sp
