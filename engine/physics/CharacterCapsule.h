#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/physics/Collider.h"

namespace sp {

/// A kinematic upright capsule for a walking character. move() shifts its object by a
/// displacement while solid colliders (not triggers, not other character capsules) stop it: the
/// capsule is pushed out of what it runs into, so it slides along walls and rests on floors.
/// isGrounded() reports whether the last move touched walkable ground: a surface whose normal
/// points up by more than 45 degrees (box tops, the top of spheres and capsules).
///
/// It is a solid collider for trigger contacts, so it enters trigger volumes like any collider.
/// Solid colliders are taken from the physics system's last step (plus those switched on since);
/// a solid that moved far since that step is met where it is now only if it was near the path then.
class CharacterCapsule : public Collider {
  public:
    CharacterCapsule() = default;
    CharacterCapsule(const CharacterCapsule& other)
        : Collider(other), radius(this, other.radius), height(this, other.height), grounded_(other.grounded_) {}

    ColliderValue<float> radius{this, 0.5f};
    ColliderValue<float> height{this, 2.f};  ///< full height, caps included; `center` (Collider) is its local centre

    /// Moves by `displacement` (world units) with collisions.
    void move(const glm::vec3& displacement);
    bool isGrounded() const { return grounded_; }

    WorldShape shapeFromMatrix(const glm::mat4& world) const override;

  private:
    bool grounded_ = false;
};

}  // namespace sp
