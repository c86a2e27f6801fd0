#include "engine/physics/Collider.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace sp {

// A copy is a new collider: it is registered when it is enabled in its own right.
Collider::Collider(const Collider& other)
    : Component(other),
      isTrigger(this, other.isTrigger),
      center(this, other.center),
      layer(this, other.layer),
      meets(this, other.meets) {}

void Collider::valuesChanged() {
    if (physics_) physics_->recheck(*this);
}

WorldShape Collider::worldShape() const { return shapeFromMatrix(worldMatrixOf(object())); }

void Collider::onEnabled() {
    if (auto* physics = world().system<PhysicsSystem>()) physics->add(*this);
}

void Collider::onDisabled() {
    if (auto* physics = world().system<PhysicsSystem>()) physics->remove(*this);
}

}  // namespace sp
