#pragma once
#include "engine/physics/Collider.h"

namespace sp {

/// A box volume. It turns with its object's yaw (rotation about +Y) only: pitch and roll are
/// ignored, which is all upright furniture needs.
class BoxCollider : public Collider {
  public:
    BoxCollider() = default;
    BoxCollider(const BoxCollider& other) : Collider(other), size(this, other.size) {}

    ColliderValue<glm::vec3> size{this, glm::vec3(1.f)};  ///< full extents in the object's local units

    WorldShape shapeFromMatrix(const glm::mat4& world) const override;
};

}  // namespace sp
