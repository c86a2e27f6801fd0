#pragma once
#include "engine/physics/Collider.h"

namespace sp {

/// A sphere volume; its radius grows with the largest axis of its object's scale.
class SphereCollider : public Collider {
  public:
    SphereCollider() = default;
    SphereCollider(const SphereCollider& other) : Collider(other), radius(this, other.radius) {}

    ColliderValue<float> radius{this, 0.5f};

    WorldShape shapeFromMatrix(const glm::mat4& world) const override;
};

}  // namespace sp
