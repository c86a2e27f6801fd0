#pragma once
#include "engine/physics/Collider.h"

namespace sp {

/// A sphere volume; its radius grows with the largest axis of its object's scale.
class SphereCollider : public Collider {
  public:
    float radius = 0.5f;

    WorldShape shapeFromMatrix(const glm::mat4& world) const override;
    glm::vec4 shapeParams() const override { return glm::vec4(radius, 0.f, 0.f, 0.f); }
};

}  // namespace sp
