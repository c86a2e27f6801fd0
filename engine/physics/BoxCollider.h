#pragma once
#include "engine/physics/Collider.h"

namespace sp {

/// A box volume. It turns with its object's yaw (rotation about +Y) only: pitch and roll are
/// ignored, which is all upright furniture needs.
class BoxCollider : public Collider {
  public:
    glm::vec3 size{1.f};  ///< full extents in the object's local units

    WorldShape shapeFromMatrix(const glm::mat4& world) const override;
    glm::vec4 shapeParams() const override { return glm::vec4(size, 0.f); }
};

}  // namespace sp
