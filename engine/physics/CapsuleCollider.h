#pragma once
#include "engine/physics/Collider.h"

namespace sp {

/// An upright capsule volume (its axis is always world +Y). `height` is the full height including
/// both caps; a height below twice the radius makes it a sphere. The radius scales with the larger
/// of the object's x and z scale, the height with its y scale.
class CapsuleCollider : public Collider {
  public:
    CapsuleCollider() = default;
    CapsuleCollider(const CapsuleCollider& other)
        : Collider(other), radius(this, other.radius), height(this, other.height) {}

    ColliderValue<float> radius{this, 0.5f};
    ColliderValue<float> height{this, 2.f};

    WorldShape shapeFromMatrix(const glm::mat4& world) const override;
};

/// The upright capsule shape shared by CapsuleCollider and CharacterCapsule.
WorldShape uprightCapsule(const glm::mat4& world, const glm::vec3& center, float radius, float height);

}  // namespace sp
