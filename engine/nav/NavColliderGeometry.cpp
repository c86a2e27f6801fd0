/*
 * Turns the world's box colliders into obstacle boxes with a yaw, appended to whatever the
 * geometry already holds.
 */
#include "engine/nav/NavColliderGeometry.h"

#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavObstacle.h"
#include "engine/physics/BoxCollider.h"

namespace sp {

void addSolidBoxColliders(const World& world, NavGeometry& geometry) {
    for (const BoxCollider* box : world.findAll<BoxCollider>()) {
        if (box->isTrigger) continue;
        const SceneObject& object = box->object();
        // Either marker on the object is enough to skip every box on it.
        if (object.getComponent<NavFloor>() || object.getComponent<NavObstacle>()) continue;
        const WorldShape shape = box->worldShape();
        if (shape.kind != WorldShape::Kind::Box) continue;
        // The collider's local +x lies along (cosYaw, 0, -sinYaw), as a NavBox's does for its yaw.
        const float yaw = glm::degrees(std::atan2(shape.sinYaw, shape.cosYaw));
        // With sinYaw 1 and cosYaw 0 the yaw is 90 degrees, and local +x points along (0, 0, -1).
        geometry.obstacles.push_back(NavBox{shape.center, shape.half, yaw});
    }
}

}  // namespace sp
