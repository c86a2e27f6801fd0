/*
 * Builds upright capsules from a centre segment and a radius.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>

namespace sp {

WorldShape uprightCapsule(const glm::mat4& world, const glm::vec3& center, float radius, float height) {
    const glm::vec3 s = matrixScale(world);
    const float r = radius * std::max(s.x, s.z);
    // Height 2 and radius 0.5 at scale 1 leave a half segment of 0.5; height 0.8 would give -0.1,
    // held at 0.
    const float halfSegment = std::max(0.f, 0.5f * height * s.y - r);
    return WorldShape::round(glm::vec3(world * glm::vec4(center, 1.f)), r, halfSegment);
}

WorldShape CapsuleCollider::shapeFromMatrix(const glm::mat4& world) const {
    return uprightCapsule(world, center, radius, height);
}

}  // namespace sp
