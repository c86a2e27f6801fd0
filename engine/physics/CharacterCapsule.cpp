/*
 * Moves a capsule through the solids around it. move() gathers the obstacles near the whole path
 * once, then advances a local copy of the shape in sub-steps, pushing it out of whatever it
 * enters. The object itself is written once, at the end, so its transform never shows a
 * half-resolved position.
 */
#include "engine/physics/CharacterCapsule.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsSystem.h"

namespace sp {

namespace {
constexpr float kWalkableNormalY = 0.7071f;  // up to 45 degrees of slope count as ground
constexpr int kMaxSubsteps = 64;
constexpr int kPushIterations = 4;
}  // namespace

WorldShape CharacterCapsule::shapeFromMatrix(const glm::mat4& world) const {
    return uprightCapsule(world, center, radius, height);
}

void CharacterCapsule::move(const glm::vec3& displacement) {
    SceneObject& self = object();
    const glm::vec3 start = self.position();
    WorldShape shape = worldShape();
    const glm::vec3 offset = shape.center - start;  // the capsule's centre relative to the object
    // Only a push out of walkable ground sets this again, so a capsule that just touches the floor
    // without entering it ends the move ungrounded.
    grounded_ = false;

    std::vector<WorldShape> obstacles;
    if (auto* physics = world().system<PhysicsSystem>(); physics && isActiveAndEnabled()) {
        const Aabb before = shape.bounds();
        const Aabb after{before.min + displacement, before.max + displacement};
        std::vector<Collider*> near;
        physics->solidsNear(before.merged(after).expanded(0.1f), near);
        for (Collider* c : near) {
            // Other colliders on the same object travel with the capsule and must not block it.
            if (c == this || &c->object() == &self) continue;
            if (dynamic_cast<CharacterCapsule*>(c)) continue;
            obstacles.push_back(c->worldShape());
        }
    }

    // Sub-steps no longer than half the radius keep thin walls from being skipped.
    const float length = glm::length(displacement);
    const float maxStep = std::max(0.02f, 0.5f * shape.radius);
    // With radius 0.5 a move of 1 unit takes 4 steps of 0.25. A zero displacement still takes one
    // step, which resolves overlaps already there; past 64 steps the steps grow longer instead.
    const int steps = std::clamp(static_cast<int>(std::ceil(length / maxStep)), 1, kMaxSubsteps);
    const glm::vec3 step = displacement / static_cast<float>(steps);
    for (int s = 0; s < steps; ++s) {
        shape.center += step;
        // Leaving one obstacle can push the capsule into another, as in a corner, so the list is
        // run again until a pass moves nothing or the passes run out.
        for (int iteration = 0; iteration < kPushIterations; ++iteration) {
            bool pushed = false;
            for (const WorldShape& obstacle : obstacles) {
                glm::vec3 normal;
                float depth = 0.f;
                if (!roundPenetration(shape, obstacle, normal, depth)) continue;
                shape.center += normal * depth;
                pushed = true;
                if (normal.y > kWalkableNormalY) grounded_ = true;
            }
            if (!pushed) break;
        }
    }
    self.setPosition(shape.center - offset);
}

}  // namespace sp
