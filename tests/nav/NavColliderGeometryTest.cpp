/*
 * Builds a scene of box and sphere colliders and checks which of them the navigation system takes
 * as obstacles. The source function is registered with the NavSystem first, then sceneGeometry
 * collects floors and obstacles, and buildFromScene makes a surface from them. Of all the
 * colliders, just the table's solid box may come through.
 */
#include "engine/nav/NavColliderGeometry.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"

namespace sp {
namespace {

TEST(NavColliderGeometry, SolidBoxCollidersOfActiveObjectsBecomeObstacles) {
    Log::setEcho(false);
    NavSystem nav;
    World world;
    world.addSystem(&nav);
    nav.addGeometrySource(addSolidBoxColliders);
    world.loadScene([](World& w) {
        SceneObject& floor = w.createObject("Floor");
        floor.setLocalScale(glm::vec3(20.0f, 0.2f, 20.0f));
        floor.setPosition(glm::vec3(0.0f, -0.1f, 0.0f));
        floor.addComponent<NavFloor>();
        floor.addComponent<BoxCollider>();  // the floor's own collider: not an obstacle

        SceneObject& table = w.createObject("Table");
        table.setPosition(glm::vec3(3.0f, 0.5f, 0.0f));
        table.setEulerAngles(glm::vec3(0.0f, 30.0f, 0.0f));
        table.addComponent<BoxCollider>().size = glm::vec3(2.0f, 1.0f, 1.0f);
        table.addComponent<BoxCollider>().isTrigger = true;  // trigger volume: not an obstacle

        SceneObject& off = w.createObject("LockedTable");
        off.setPosition(glm::vec3(-3.0f, 0.5f, 0.0f));
        // A disabled collider on an active object is left out, while the next object tests the
        // reverse: an enabled collider on an inactive object.
        off.addComponent<BoxCollider>().setEnabled(false);

        SceneObject& hidden = w.createObject("HiddenArea");
        hidden.addComponent<BoxCollider>();
        hidden.setActive(false);

        w.createObject("Ball").addComponent<SphereCollider>();
    });

    const NavGeometry g = nav.sceneGeometry(world);
    ASSERT_EQ(g.floors.size(), 1u);
    ASSERT_EQ(g.obstacles.size(), 1u);
    EXPECT_NEAR(g.obstacles[0].centre.x, 3.0f, 1e-4f);
    // Half of the collider's size of 2 x 1 x 1, so 1.0 along x and 0.5 along z; the yaw is kept
    // apart and does not widen the extents.
    EXPECT_NEAR(g.obstacles[0].halfExtents.x, 1.0f, 1e-4f);
    EXPECT_NEAR(g.obstacles[0].halfExtents.z, 0.5f, 1e-4f);
    EXPECT_NEAR(g.obstacles[0].yawDegrees, 30.0f, 1e-3f);

    ASSERT_TRUE(nav.buildFromScene(world));
    const auto p = nav.surface().nearestPoint(glm::vec3(3.0f, 0.0f, 0.0f), glm::vec3(3.0f));
    ASSERT_TRUE(p.has_value());
    // 0.5 is the table's smaller half extent, so a point further out shows that the table was cut
    // from the surface.
    EXPECT_GT(glm::distance(glm::vec2(p->x, p->z), glm::vec2(3.0f, 0.0f)), 0.5f);
    Log::setEcho(true);
}

}  // namespace
}  // namespace sp
