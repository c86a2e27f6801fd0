/*
 * Places a sphere in world space: radius 0.5 under scale (1, 3, 2) becomes 1.5, around the
 * transformed centre.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>

namespace sp {

WorldShape SphereCollider::shapeFromMatrix(const glm::mat4& world) const {
    const glm::vec3 s = matrixScale(world);
    const glm::vec3 centre(world * glm::vec4(center.get(), 1.f));
    return WorldShape::round(centre, radius * std::max({s.x, s.y, s.z}), 0.f);
}

}  // namespace sp
