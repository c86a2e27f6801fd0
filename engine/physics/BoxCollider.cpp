/*
 * Places a box in the world: its centre takes the full matrix, its half extents only the scale.
 */
#include "engine/physics/BoxCollider.h"

namespace sp {

WorldShape BoxCollider::shapeFromMatrix(const glm::mat4& world) const {
    float c = 1.f, s = 0.f;
    matrixYaw(world, c, s);
    const glm::vec3 centre(world * glm::vec4(center.get(), 1.f));
    return WorldShape::box(centre, 0.5f * size.get() * matrixScale(world), c, s);
}

}  // namespace sp
