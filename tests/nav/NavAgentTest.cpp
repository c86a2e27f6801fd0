/*
 * Runs walkers through small scenes and checks how their objects move and turn. A test loads a
 * scene with floor and obstacle markers, has NavSystem build a walkable surface from them, gives
 * an agent a destination and then steps the world frame by frame. The crowd inside NavSystem holds
 * the agents' positions, and the objects follow them. The surface must be built before a
 * destination is set. Further tests compare the yaw helpers bit for bit with the general functions
 * they stand in for, and cover worlds whose navigation is absent, ends early or arrives late.
 */
#include "engine/nav/NavAgent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavSystem.h"
#include "tests/nav/NavTestGeometry.h"

namespace sp {
namespace {

// Frame counts in the tests read as time at this step: 60 frames are one second.
constexpr float kFrame = 1.0f / 60.0f;

// Leaves out y, so that a difference between the surface height and the height asked for does not
// count as a miss.
float flatDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// A world with navigation: a 20 x 20 floor object and a wall object across x = 0.
class NavAgentScene : public ::testing::Test {
protected:
    NavAgentScene() {
        Log::setEcho(false);
        world.addSystem(&nav);
    }
    ~NavAgentScene() override { Log::setEcho(true); }

    void buildHall(World& w) {
        SceneObject& floor = w.createObject("Floor");
        // Half the thickness of 0.2 puts the top of the floor at y = 0, the height at which the
        // walkers are placed.
        floor.setPosition(glm::vec3(0.0f, -0.1f, 0.0f));
        floor.setLocalScale(glm::vec3(20.0f, 0.2f, 20.0f));
        floor.addComponent<NavFloor>();  // a unit box scaled to the floor
        SceneObject& wall = w.createObject("Wall");
        wall.setPosition(glm::vec3(0.0f, 0.5f, 0.0f));
        auto& marker = wall.addComponent<NavObstacle>();
        // The wall covers z from -4 to 4 on a floor reaching from -10 to 10, so there is a way
        // round at both ends. Straight walks at z = 6 or z = -7 miss it.
        marker.size = glm::vec3(1.0f, 1.0f, 8.0f);
    }

    // Leaves the rotation as created, facing +z with a yaw of 0; the turning tests count from
    // there.
    NavAgent& spawnWalker(World& w, glm::vec3 at) {
        SceneObject& o = w.createObject("Walker");
        o.setPosition(at);
        return o.addComponent<NavAgent>();
    }

    // Advances in many fixed frames, not one long step, because limits such as the turn rate are
    // checked per frame.
    void step(int frames) {
        for (int i = 0; i < frames; ++i) world.step(kFrame);
    }

    NavSystem nav;  // outlives the world: its objects' agents leave the crowd as they go
    // Must stay declared after nav: members are destroyed in reverse order, so the world goes
    // first.
    World world;
};

TEST_F(NavAgentScene, BuildsFromTheMarkersOfActiveObjects) {
    world.loadScene([&](World& w) {
        buildHall(w);
        // Two decoys follow: a floor whose object is inactive and an obstacle whose component is
        // disabled. Neither may show up in the geometry.
        SceneObject& hidden = w.createObject("HiddenFloor");
        hidden.setPosition(glm::vec3(40.0f, 0.0f, 0.0f));
        hidden.addComponent<NavFloor>().size = glm::vec3(10.0f, 0.2f, 10.0f);
        hidden.setActive(false);
        SceneObject& off = w.createObject("SwitchedOffObstacle");
        off.setPosition(glm::vec3(5.0f, 0.5f, 5.0f));
        off.addComponent<NavObstacle>().setEnabled(false);
    });
    const NavGeometry g = nav.sceneGeometry(world);
    ASSERT_EQ(g.floors.size(), 1u);
    ASSERT_EQ(g.obstacles.size(), 1u);
    // The default unit box times the scale of 20 is 20 wide, hence a half extent of 10; the wall's
    // own size of 8 gives 4.
    EXPECT_FLOAT_EQ(g.floors[0].halfExtents.x, 10.0f);
    EXPECT_FLOAT_EQ(g.floors[0].halfExtents.y, 0.1f);
    EXPECT_FLOAT_EQ(g.obstacles[0].halfExtents.z, 4.0f);
    ASSERT_TRUE(nav.buildFromScene(world));
    EXPECT_TRUE(nav.surface().ready());
    // Collecting the geometry above does not count as a build.
    EXPECT_EQ(nav.builds(), 1);
}

TEST_F(NavAgentScene, MarkerBoxesFollowTheObjectsYawAndScale) {
    world.loadScene([&](World& w) {
        SceneObject& o = w.createObject("Counter");
        o.setPosition(glm::vec3(2.0f, 0.0f, 3.0f));
        o.setEulerAngles(glm::vec3(0.0f, 90.0f, 0.0f));
        o.setLocalScale(glm::vec3(2.0f, 1.0f, 1.0f));
        auto& marker = o.addComponent<NavObstacle>();
        marker.size = glm::vec3(1.0f, 1.0f, 3.0f);
        marker.center = glm::vec3(0.5f, 0.5f, 0.0f);  // local x, turned to world -z
    });
    const NavGeometry g = nav.sceneGeometry(world);
    ASSERT_EQ(g.obstacles.size(), 1u);
    const NavBox& b = g.obstacles[0];
    EXPECT_NEAR(b.yawDegrees, 90.0f, 1e-3f);
    // Half extents stay in the box's own axes and the yaw is kept beside them. In x, size 1 times
    // scale 2 halves to 1; in z, size 3 times scale 1 halves to 1.5.
    EXPECT_NEAR(b.halfExtents.x, 1.0f, 1e-5f);
    EXPECT_NEAR(b.halfExtents.z, 1.5f, 1e-5f);
    EXPECT_NEAR(b.centre.x, 2.0f, 1e-4f);
    // The local offset of 0.5 in x is scaled by 2 to 1, and the turn of 90 degrees points it to
    // -z, so 3 becomes 2.
    EXPECT_NEAR(b.centre.z, 3.0f - 1.0f, 1e-4f);
    EXPECT_NEAR(b.centre.y, 0.5f, 1e-4f);
}

TEST_F(NavAgentScene, AgentWalksItsObjectAroundTheWall) {
    NavAgent* agent = nullptr;
    world.loadScene([&](World& w) {
        buildHall(w);
        agent = &spawnWalker(w, glm::vec3(-5.0f, 0.0f, 0.0f));
    });
    ASSERT_TRUE(nav.buildFromScene(world));
    const Ref<NavAgent> ref(agent);
    ASSERT_TRUE(agent->setDestination(glm::vec3(5.0f, 0.0f, 0.0f)));
    // The request only queues the path; until a later frame has found it, the distance left is
    // infinite, not zero.
    EXPECT_TRUE(agent->pathPending());
    EXPECT_TRUE(std::isinf(agent->remainingDistance()));
    step(3);
    ASSERT_TRUE(ref->hasPath());
    // The straight line is 10 long but blocked. The way past the wall's corners is about 13, so a
    // value above 10 shows a real detour.
    EXPECT_GT(ref->remainingDistance(), 10.0f);

    SceneObject& o = ref->object();
    // The same wall as in buildHall, given here as half extents.
    const NavBox wall{glm::vec3(0.0f, 0.5f, 0.0f), glm::vec3(0.5f, 0.5f, 4.0f), 0.0f};
    // The limit of 900 frames, or 15 seconds, ends the loop if the walker never arrives.
    for (int i = 0; i < 900 && ref->route() != NavRoute::Arrived; ++i) {
        step(1);
        // The object has to match its agent after every frame, not just at the end.
        ASSERT_LT(flatDistance(o.position(), nav.crowd().positionNow(ref->agentId())), 1e-4f);
        ASSERT_FALSE(navtest::insideFootprint(o.position(), wall, 0.1f));
    }
    EXPECT_EQ(ref->route(), NavRoute::Arrived);
    EXPECT_LT(flatDistance(o.position(), glm::vec3(5.0f, 0.0f, 0.0f)), 0.05f);
    // Arrival drops the path, yet the distance left is now 0, unlike the infinity of a path not
    // yet found.
    EXPECT_FALSE(ref->hasPath());
    EXPECT_FLOAT_EQ(ref->remainingDistance(), 0.0f);
}

TEST_F(NavAgentScene, ObjectTurnsToFaceItsWay) {
    NavAgent* agent = nullptr;
    world.loadScene([&](World& w) {
        buildHall(w);
        agent = &spawnWalker(w, glm::vec3(8.0f, 0.0f, 6.0f));  // facing +z
    });
    ASSERT_TRUE(nav.buildFromScene(world));
    ASSERT_TRUE(agent->setDestination(glm::vec3(-8.0f, 0.0f, 6.0f)));  // walks towards -x
    step(60);  // a quarter turn at 120 degrees per second takes 0.75 s
    const glm::vec3 forward = agent->object().forward();
    EXPECT_NEAR(forward.x, -1.0f, 0.01f);
    // Yaw is read in the range 0 to 360, so facing -x is 270, not -90.
    EXPECT_NEAR(agent->object().eulerAngles().y, 270.0f, 0.5f);
}

// A walker that already faces its way keeps its rotation as it was set; turned a little while
// walking straight on (by less than one frame's turn: by hand, through its local rotation or
// through its parent turning), it faces its way again at the next frame.
TEST_F(NavAgentScene, WalkerTurnedALittleWhileWalkingStraightFacesItsWayAgain) {
    // Each case shifts the walker's world yaw by half a degree. The room starts unturned, so the
    // local yaw of 269.5 is also the world yaw.
    const std::pair<const char*, void (*)(SceneObject& walker, SceneObject& room)> cases[] = {
        {"turned by hand", [](SceneObject& w, SceneObject&) { w.setEulerAngles(glm::vec3(0.0f, 270.5f, 0.0f)); }},
        {"parent turned", [](SceneObject&, SceneObject& r) { r.setEulerAngles(glm::vec3(0.0f, 0.5f, 0.0f)); }},
        {"local turn set", [](SceneObject& w, SceneObject&) { w.setLocalEulerAngles(glm::vec3(0.0f, 269.5f, 0.0f)); }},
    };
    for (const auto& [name, disturb] : cases) {
        SCOPED_TRACE(name);
        NavAgent* agent = nullptr;
        SceneObject* room = nullptr;
        world.loadScene([&](World& w) {
            buildHall(w);
            room = &w.createObject("Room");
            agent = &spawnWalker(w, glm::vec3(8.0f, 0.0f, -7.0f));
            agent->object().setParent(room);
        });
        ASSERT_TRUE(nav.buildFromScene(world));
        ASSERT_TRUE(agent->setDestination(glm::vec3(-9.0f, 0.0f, -7.0f)));  // straight along -x
        step(60);
        SceneObject& o = agent->object();
        // The first second is enough for the quarter turn, so the walker must be settled before
        // its rotation is recorded.
        ASSERT_NEAR(o.eulerAngles().y, 270.0f, 0.01f);
        const glm::quat before = o.rotation();
        step(3);  // walking straight on: the rotation is left exactly as it was
        // Compared exactly, because writing the same heading again with other rounding would
        // already be a change.
        EXPECT_EQ(o.rotation(), before);
        disturb(o, *room);
        // Makes sure the disturbance reached the world yaw; otherwise the check after the next
        // frame would prove nothing.
        EXPECT_GT(std::fabs(o.eulerAngles().y - 270.0f), 0.4f);
        // One frame is enough: at 120 degrees per second it allows 2 degrees, and only 0.5 has to
        // be made up.
        step(1);
        EXPECT_NEAR(o.eulerAngles().y, 270.0f, 0.01f);
        step(10);
        EXPECT_NEAR(o.eulerAngles().y, 270.0f, 0.01f);
    }
}

// A walker whose parent (or grandparent) is turned faces its way in the world, turning by at most
// one frame's turn a frame, also when the parent turns again while it walks.
TEST_F(NavAgentScene, WalkerUnderATurnedParentFacesItsWayInTheWorld) {
    struct Case {
        const char* name;
        // Relative to the building, so with both turned the room's world yaw is 100 - 45 = 55
        // degrees.
        float roomYaw;
        float buildingYaw;
        float roomYawMidway;  // the room turned again after a second of walking
    };
    // Where the midway yaw equals the first one, the turn at frame 60 changes nothing. Only the
    // last case really turns the room again, by 100 degrees.
    const Case cases[] = {
        {"room turned", 30.0f, 0.0f, 30.0f},
        {"building turned", 0.0f, 45.0f, 0.0f},
        {"both turned", 100.0f, -45.0f, 100.0f},
        {"room turned while walking", 30.0f, 0.0f, 130.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavAgent* agent = nullptr;
        SceneObject *room = nullptr, *building = nullptr;
        world.loadScene([&](World& w) {
            buildHall(w);
            building = &w.createObject("Building");
            building->setEulerAngles(glm::vec3(0.0f, c.buildingYaw, 0.0f));
            room = &w.createObject("Room");
            // Passing false keeps the room's local pose, so it takes on the building's turn.
            room->setParent(building, false);
            room->setLocalEulerAngles(glm::vec3(0.0f, c.roomYaw, 0.0f));
            agent = &spawnWalker(w, glm::vec3(8.0f, 0.0f, -7.0f));
            // Parented after being placed, and without false, so the walker keeps its world
            // position and yaw under the turned room.
            agent->object().setParent(room);
        });
        ASSERT_TRUE(nav.buildFromScene(world));
        ASSERT_TRUE(agent->setDestination(glm::vec3(-9.0f, 0.0f, -7.0f)));  // straight along -x
        SceneObject& o = agent->object();
        const float maxTurn = agent->angularSpeed * kFrame;
        float last = o.eulerAngles().y;
        for (int i = 0; i < 150; ++i) {
            // By now the first quarter turn, 45 frames at 2 degrees each, is done. Making up
            // another 100 degrees takes about 50 frames, which fits before frame 150.
            if (i == 60) room->setLocalEulerAngles(glm::vec3(0.0f, c.roomYawMidway, 0.0f));
            step(1);
            const float yaw = o.eulerAngles().y;
            // At frame 60 the room carries the walker round with it, a jump that is not the
            // agent's own turning. The yaw is still stored below, so frame 61 is measured from
            // after the jump.
            if (i != 60) {
                // Shortest difference between two yaws across the wrap: from 359 to 1 it is 1 -
                // 359 + 540 = 182, less 180 is 2. Adding 540 also keeps the operand of fmod
                // positive.
                const float turned = std::fabs(std::fmod(yaw - last + 540.0f, 360.0f) - 180.0f);
                EXPECT_LE(turned, maxTurn + 1e-3f) << "frame " << i;
            }
            last = yaw;
        }
        EXPECT_NEAR(o.forward().x, -1.0f, 1e-3f);
        EXPECT_NEAR(o.eulerAngles().y, 270.0f, 0.05f);
    }
}

// The yaw read from a rotation is eulerFromQuat's to the bit: turns about y alone over several
// whole turns, any rotations, rotations at and next to a pitch of a quarter turn, unnormalised
// and zero quaternions.
TEST(NavAgentYaw, IsEulerFromQuatsYawToTheBit) {
    std::vector<glm::quat> rotations;
    for (float yaw = -720.0f; yaw <= 720.0f; yaw += 0.37f) rotations.push_back(quatFromEuler(glm::vec3(0.0f, yaw, 0.0f)));
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f, 359.9995f, 0.0004f, 269.99998f})
        rotations.push_back(quatFromEuler(glm::vec3(0.0f, yaw, 0.0f)));
    // At a pitch of 90 degrees yaw and roll turn about the same axis, so the yaw is not unique
    // there. The roll of 17 and the pitches just beside 90 test how that case is told apart and
    // resolved.
    for (float pitch : {90.0f, -90.0f, 89.9995f, -89.9995f, 89.7f, 270.0f})
        for (float yaw : {0.0f, 33.0f, 200.0f}) rotations.push_back(quatFromEuler(glm::vec3(pitch, yaw, 17.0f)));
    // The fixed seed gives the same rotations in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 2000; ++i) rotations.emplace_back(unit(random), unit(random), unit(random), unit(random));
    // The constructor takes w first: this is a turn about y alone, but with a length other than 1.
    rotations.push_back(glm::quat(3.0f, 0.0f, 1.5f, 0.0f));
    rotations.push_back(glm::quat(0.0f, 0.0f, 0.0f, 0.0f));
    for (const glm::quat& q : rotations) {
        const float expected = eulerFromQuat(q).y;
        const float got = NavAgent::yawOf(q);
        // Comparing bytes tells -0 from 0 and accepts equal NaN patterns; a float comparison would
        // do neither.
        EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0)
            << "q = (" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << "): " << got << " vs " << expected;
    }
}

// The remainder of a whole turn is std::fmod's to the bit: every angle from -1000 to 1000 degrees
// in small steps, the floats next to the ends of each range, zeros of both signs, huge angles.
TEST(NavAgentYaw, RemainderOfTurnIsFmodsToTheBit) {
    std::vector<float> angles;
    for (float a = -1000.0f; a <= 1000.0f; a += 0.173f) angles.push_back(a);
    // Takes each edge, the three floats just below it and the one just above. The counter n is a
    // float only because it shares its declaration with a.
    for (float edge : {-720.0f, -360.0f, 0.0f, 360.0f, 720.0f, 1080.0f})
        for (float a = edge, n = 0; n < 4; ++n, a = std::nextafter(a, -1e9f)) {
            angles.push_back(a);
            angles.push_back(std::nextafter(edge, 1e9f));
        }
    for (float a : {-0.0f, 1e-30f, -1e-30f, 1e9f, -1e9f, 3.0e38f}) angles.push_back(a);
    for (float a : angles) {
        // fmod keeps the sign of its first operand, so -360 gives -0, and the byte comparison
        // below insists on that sign.
        const float expected = std::fmod(a, 360.0f);
        const float got = NavAgent::remainderOfTurn(a);
        EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << "angle " << a << ": " << got << " vs " << expected;
    }
}

// The rotation of a yaw is quatFromEuler's to the bit, over several whole turns either way and
// at the angles next to whole quarter turns.
TEST(NavAgentYaw, RotationOfYawIsQuatFromEulersToTheBit) {
    std::vector<float> yaws;
    for (float yaw = -900.0f; yaw <= 900.0f; yaw += 0.29f) yaws.push_back(yaw);
    // Besides quarter turns this covers both zeros, tiny angles and one far too large for its
    // fraction of a turn to be meaningful; the two functions must still agree.
    for (float yaw : {0.0f, -0.0f, 90.0f, 180.0f, -180.0f, 270.0f, 360.0f, 359.99997f, 1e-7f, -1e-7f, 1e30f})
        yaws.push_back(yaw);
    for (float yaw : yaws) {
        const glm::quat expected = quatFromEuler(glm::vec3(0.0f, yaw, 0.0f));
        const glm::quat got = NavAgent::rotationOfYaw(yaw);
        // Compares all four components at once, including the signs of those that are zero.
        EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << "yaw " << yaw;
    }
}

TEST_F(NavAgentScene, RotationStaysWhenUpdateRotationIsOff) {
    NavAgent* agent = nullptr;
    world.loadScene([&](World& w) {
        buildHall(w);
        agent = &spawnWalker(w, glm::vec3(-5.0f, 0.0f, 3.0f));
        agent->updateRotation = false;
        agent->object().setEulerAngles(glm::vec3(0.0f, 45.0f, 0.0f));
    });
    ASSERT_TRUE(nav.buildFromScene(world));
    // The way leads along -z, a yaw of 180, so any turning would show against the 45 set above.
    ASSERT_TRUE(agent->setDestination(glm::vec3(-5.0f, 0.0f, -3.0f)));
    step(60);
    // Shows that the walker is really moving; a yaw kept while standing still would prove nothing.
    EXPECT_GT(glm::length(agent->velocity()), 1.0f);
    EXPECT_NEAR(agent->object().eulerAngles().y, 45.0f, 1e-3f);
}

TEST_F(NavAgentScene, TurningIsLimitedByAngularSpeed) {
    NavAgent* agent = nullptr;
    world.loadScene([&](World& w) {
        buildHall(w);
        agent = &spawnWalker(w, glm::vec3(-5.0f, 0.0f, 3.0f));
        agent->angularSpeed = 60.0f;  // facing +z, walking towards -z: half a turn takes 3 s
    });
    ASSERT_TRUE(nav.buildFromScene(world));
    ASSERT_TRUE(agent->setDestination(glm::vec3(-5.0f, 0.0f, -6.0f)));
    step(30);
    const float yaw = agent->object().eulerAngles().y;
    // A half turn may go either way round: a yaw of 330 counts as 30 degrees turned, just like a
    // yaw of 30.
    const float turned = std::min(yaw, 360.0f - yaw);
    EXPECT_GT(turned, 5.0f);
    // Thirty frames are half a second, so 60 degrees per second allow 30 degrees, plus a little
    // slack.
    EXPECT_LE(turned, 60.0f * 30.0f * kFrame + 0.5f);
}

// A walker held from turning (no angular speed) keeps its yaw frame after frame, heading the same
// way all along; given its angular speed back it turns on at once.
TEST_F(NavAgentScene, WalkerHeldFromTurningTurnsOnWhenItsAngularSpeedComesBack) {
    NavAgent* agent = nullptr;
    world.loadScene([&](World& w) {
        buildHall(w);
        agent = &spawnWalker(w, glm::vec3(-5.0f, 0.0f, 8.0f));  // facing +z
    });
    ASSERT_TRUE(nav.buildFromScene(world));
    ASSERT_TRUE(agent->setDestination(glm::vec3(-5.0f, 0.0f, -8.0f)));  // walks towards -z
    // At most 2 degrees a frame, so the walker is at about 30 of its 180 degrees when it is held.
    step(15);
    // Uses the setter because the agent is already walking; the tests write the fields directly
    // only while a scene loads.
    agent->setAngularSpeed(0.0f);
    // Lets a frame pass under the new speed before the yaw to hold is read.
    step(1);
    SceneObject& o = agent->object();
    const float held = o.eulerAngles().y;
    ASSERT_GT(std::min(held, 360.0f - held), 5.0f);  // half-way round
    ASSERT_LT(std::min(held, 360.0f - held), 175.0f);
    for (int i = 0; i < 20; ++i) {
        step(1);
        EXPECT_NEAR(o.eulerAngles().y, held, 1e-3f) << "frame " << i;
    }
    agent->setAngularSpeed(120.0f);
    step(1);
    // The first frame after the release must turn by the full 2 degrees; the heading has not
    // changed meanwhile, so the new speed alone has to restart the turn.
    EXPECT_NEAR(std::fabs(std::fmod(o.eulerAngles().y - held + 540.0f, 360.0f) - 180.0f), 120.0f * kFrame, 1e-3f);
    // Allows 240 degrees, more than the at most 175 that are left.
    step(120);
    EXPECT_NEAR(o.eulerAngles().y, 180.0f, 0.05f);
}

TEST_F(NavAgentScene, StopAndResumeThroughTheComponent) {
    NavAgent* agent = nullptr;
    world.loadScene([&](World& w) {
        buildHall(w);
        agent = &spawnWalker(w, glm::vec3(-8.0f, 0.0f, 6.0f));
    });
    ASSERT_TRUE(nav.buildFromScene(world));
    ASSERT_TRUE(agent->setDestination(glm::vec3(-2.0f, 0.0f, 6.0f)));
    step(20);
    agent->setStopped(true);
    EXPECT_TRUE(agent->isStopped());
    // Time to brake to a standstill before the position is recorded; from then on it must not
    // change at all.
    step(60);
    const glm::vec3 halted = agent->object().position();
    EXPECT_EQ(glm::length(agent->velocity()), 0.0f);
    step(30);
    EXPECT_EQ(agent->object().position(), halted);
    // No new destination is given, so the stop must have kept the old one.
    agent->setStopped(false);
    for (int i = 0; i < 600 && agent->route() != NavRoute::Arrived; ++i) step(1);
    EXPECT_EQ(agent->route(), NavRoute::Arrived);
}

TEST_F(NavAgentScene, FrozenGameTimeFreezesAgents) {
    NavAgent* agent = nullptr;
    world.loadScene([&](World& w) {
        buildHall(w);
        agent = &spawnWalker(w, glm::vec3(-8.0f, 0.0f, 6.0f));
    });
    ASSERT_TRUE(nav.buildFromScene(world));
    ASSERT_TRUE(agent->setDestination(glm::vec3(-2.0f, 0.0f, 6.0f)));
    step(20);
    world.setTimeScale(0.0f);
    const glm::vec3 frozen = agent->object().position();
    // The world is still stepped with full frames; only the time scale of 0 keeps the walker in
    // place.
    step(30);
    EXPECT_EQ(agent->object().position(), frozen);
    world.setTimeScale(1.0f);
    step(5);
    // The walk goes on without a new request, so the freeze did not lose the path.
    EXPECT_NE(agent->object().position(), frozen);
}

TEST_F(NavAgentScene, DisablingOrDestroyingRemovesTheAgent) {
    NavAgent* a = nullptr;
    NavAgent* b = nullptr;
    world.loadScene([&](World& w) {
        buildHall(w);
        a = &spawnWalker(w, glm::vec3(-6.0f, 0.0f, 5.0f));
        b = &spawnWalker(w, glm::vec3(-6.0f, 0.0f, -5.0f));
    });
    ASSERT_TRUE(nav.buildFromScene(world));
    step(1);  // both agents join the crowd on their first frame
    EXPECT_EQ(nav.crowd().agentCount(), 2);
    // Does not keep the agent alive; it only tells later, without touching b, whether the
    // component still exists.
    const Ref<NavAgent> refB(b);
    a->setEnabled(false);
    // No frame has passed since, so disabling takes the agent out of the crowd at once.
    EXPECT_EQ(nav.crowd().agentCount(), 1);
    EXPECT_FALSE(a->setDestination(glm::vec3(0.0f)));
    world.destroy(b->object());
    // The destroyed object is checked only after a frame has run.
    step(1);
    EXPECT_FALSE(refB.alive());
    EXPECT_EQ(nav.crowd().agentCount(), 0);
    // Enabled again: a new agent where the object stands.
    a->setEnabled(true);
    EXPECT_TRUE(a->setDestination(glm::vec3(-6.0f, 0.0f, 8.0f)));
    // Again without a frame in between: the agent is back in the crowd by the time a destination
    // has been accepted.
    EXPECT_EQ(nav.crowd().agentCount(), 1);
}

TEST_F(NavAgentScene, TemplateCopiesGetTheirOwnAgents) {
    SceneObject* prefab = nullptr;
    world.loadScene([&](World& w) {
        buildHall(w);
        // The template carries an agent component too, but the count of 2 below shows that only
        // the two copies join the crowd.
        prefab = &w.createTemplate("Customer");
        auto& agent = prefab->addComponent<NavAgent>();
        agent.speed = 2.0f;
        agent.stoppingDistance = 0.5f;
    });
    ASSERT_TRUE(nav.buildFromScene(world));
    // The quaternion is given w first, so this is the unturned rotation.
    SceneObject& one = world.instantiate(*prefab, glm::vec3(-6.0f, 0.0f, 2.0f), glm::quat(1, 0, 0, 0));
    SceneObject& two = world.instantiate(*prefab, glm::vec3(-6.0f, 0.0f, -2.0f), glm::quat(1, 0, 0, 0));
    NavAgent* a1 = one.getComponent<NavAgent>();
    NavAgent* a2 = two.getComponent<NavAgent>();
    ASSERT_TRUE(a1->setDestination(glm::vec3(-2.0f, 0.0f, 2.0f)));
    ASSERT_TRUE(a2->setDestination(glm::vec3(-2.0f, 0.0f, -2.0f)));
    EXPECT_NE(a1->agentId(), a2->agentId());
    EXPECT_EQ(nav.crowd().agentCount(), 2);
    step(60);
    // After one second the copies are still on their way of 4 units; a velocity of 2 shows that
    // the template's speed was copied.
    EXPECT_NEAR(glm::length(a1->velocity()), 2.0f, 0.05f);
    for (int i = 0; i < 600 && (a1->route() != NavRoute::Arrived || a2->route() != NavRoute::Arrived); ++i) step(1);
    // The stopping distance of 0.5 ends the walk early; the rest is slack.
    EXPECT_LE(flatDistance(one.position(), glm::vec3(-2.0f, 0.0f, 2.0f)), 0.6f);
    EXPECT_LE(flatDistance(two.position(), glm::vec3(-2.0f, 0.0f, -2.0f)), 0.6f);
}

TEST_F(NavAgentScene, RebuildingFromTheSceneKeepsAgentsWalking) {
    NavAgent* agent = nullptr;
    SceneObject* extra = nullptr;
    world.loadScene([&](World& w) {
        buildHall(w);
        agent = &spawnWalker(w, glm::vec3(-8.0f, 0.0f, 6.0f));
        extra = &w.createObject("Crate");
        extra->setPosition(glm::vec3(-4.0f, 0.5f, 6.0f));
        extra->addComponent<NavObstacle>().size = glm::vec3(1.0f, 1.0f, 3.0f);
        // Inactive for the first build, so the first path runs straight through the place where
        // the crate will stand.
        extra->setActive(false);
    });
    ASSERT_TRUE(nav.buildFromScene(world));
    ASSERT_TRUE(agent->setDestination(glm::vec3(-1.0f, 0.0f, 6.0f)));
    step(10);
    extra->setActive(true);
    // Rebuilt while the walker is under way. No destination is set again, so the agent must keep
    // its goal and find a way round the crate.
    ASSERT_TRUE(nav.buildFromScene(world));
    for (int i = 0; i < 900 && agent->route() != NavRoute::Arrived; ++i) {
        step(1);
        ASSERT_FALSE(navtest::insideFootprint(agent->object().position(),
                                              NavBox{glm::vec3(-4.0f, 0.5f, 6.0f), glm::vec3(0.5f, 0.5f, 1.5f), 0.0f},
                                              0.1f));
    }
    EXPECT_EQ(agent->route(), NavRoute::Arrived);
}

TEST_F(NavAgentScene, WarpMovesTheObject) {
    NavAgent* agent = nullptr;
    world.loadScene([&](World& w) {
        buildHall(w);
        agent = &spawnWalker(w, glm::vec3(-8.0f, 0.0f, 6.0f));
        // Holds the object half a unit above the agent's point, which is why the height is
        // expected near 0.5 and the flat checks ignore it.
        agent->baseOffset = 0.5f;
    });
    ASSERT_TRUE(nav.buildFromScene(world));
    agent->warp(glm::vec3(6.0f, 0.5f, -6.0f));
    // Checked before any frame runs: warp moves the object itself and does not wait for the next
    // step.
    EXPECT_LT(flatDistance(agent->object().position(), glm::vec3(6.0f, 0.0f, -6.0f)), 1e-3f);
    EXPECT_NEAR(agent->object().position().y, 0.5f, 0.25f);
    // Without a destination the following frames must leave it there and not pull it back to its
    // old place.
    step(5);
    EXPECT_LT(flatDistance(agent->object().position(), glm::vec3(6.0f, 0.0f, -6.0f)), 1e-3f);
}

// An agent standing still puts its object at the same point frame after frame; whatever moved the
// object or the objects above it in between, the next frame has it back at its agent's point.
struct DisturbanceCase {
    // Becomes part of the test's name, so it must be unique and may contain only letters, digits
    // and underscores.
    const char* name;
    // A plain function pointer, so the lambdas cannot capture; whatever a case moves has to come
    // in through these four parameters.
    void (*disturb)(SceneObject& walker, SceneObject& room, SceneObject& building, SceneObject& annex);
};

// The fixture is built anew for each case, so no disturbance carries over into the next one.
class NavAgentStandingObject : public NavAgentScene, public ::testing::WithParamInterface<DisturbanceCase> {};

TEST_P(NavAgentStandingObject, IsPutBackAtItsAgentsPoint) {
    NavAgent* agent = nullptr;
    SceneObject *room = nullptr, *building = nullptr, *annex = nullptr;
    world.loadScene([&](World& w) {
        buildHall(w);
        building = &w.createObject("Building");
        room = &w.createObject("Room");
        room->setParent(building);
        annex = &w.createObject("Annex");
        // Away from the origin, so that moving the walker here with its local position kept really
        // shifts it, from (-6, 3) to (-5, 5) in x and z.
        annex->setPosition(glm::vec3(1.0f, 0.0f, 2.0f));
        agent = &spawnWalker(w, glm::vec3(-6.0f, 0.0f, 3.0f));
        agent->object().setParent(room);
    });
    ASSERT_TRUE(nav.buildFromScene(world));
    ASSERT_TRUE(agent->setDestination(glm::vec3(-6.0f, 0.0f, 3.0f)));  // where it stands
    step(30);
    SceneObject& o = agent->object();
    // Recorded before the disturbance: the object has to return to this point, and the agent must
    // not follow the object instead.
    const glm::vec3 point = nav.crowd().positionNow(agent->agentId());
    ASSERT_LT(flatDistance(o.position(), point), 1e-4f);
    GetParam().disturb(o, *room, *building, *annex);
    step(1);
    EXPECT_LT(flatDistance(o.position(), point), 1e-4f);
    EXPECT_LT(flatDistance(nav.crowd().positionNow(agent->agentId()), point), 1e-4f);  // the agent stayed
    step(10);
    EXPECT_LT(flatDistance(o.position(), point), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Disturbances, NavAgentStandingObject,
    ::testing::Values(
        DisturbanceCase{"ObjectMovedByHand",
                        [](SceneObject& w, SceneObject&, SceneObject&, SceneObject&) {
                            w.setPosition(glm::vec3(3.0f, 0.0f, -2.0f));
                        }},
        DisturbanceCase{"ParentMoved",
                        [](SceneObject&, SceneObject& r, SceneObject&, SceneObject&) {
                            // Carries the walker from (-6, 3) to (-4, 4) in x and z without
                            // touching its local position.
                            r.setPosition(glm::vec3(2.0f, 0.0f, 1.0f));
                        }},
        DisturbanceCase{"ParentTurned",
                        [](SceneObject&, SceneObject& r, SceneObject&, SceneObject&) {
                            // Swings the walker about the room's origin, from (-6, 3) to (3, 6) in
                            // x and z.
                            r.setEulerAngles(glm::vec3(0.0f, 90.0f, 0.0f));
                        }},
        DisturbanceCase{"GrandparentMoved",
                        [](SceneObject&, SceneObject&, SceneObject& b, SceneObject&) {
                            // The change is two levels up, so neither the walker's nor its
                            // parent's local position differs.
                            b.setPosition(glm::vec3(-1.0f, 0.0f, 4.0f));
                        }},
        DisturbanceCase{"MovedUnderAnotherParentKeepingItsLocalPosition",
                        [](SceneObject& w, SceneObject&, SceneObject&, SceneObject& a) { w.setParent(&a, false); }},
        DisturbanceCase{"ParentReadThenMoved",
                        [](SceneObject& w, SceneObject& r, SceneObject&, SceneObject&) {
                            r.setPosition(glm::vec3(0.5f, 0.0f, 0.5f));
                            (void)w.position();  // the moved transforms brought up to date in between
                            // The read has already settled the first move, so this second one must
                            // be noticed on its own.
                            r.setPosition(glm::vec3(-2.5f, 0.0f, 1.5f));
                        }}),
    [](const ::testing::TestParamInfo<DisturbanceCase>& info) { return std::string(info.param.name); });

TEST(NavAgentWithoutNavigation, StandsStillAndAnswersNoPath) {
    Log::setEcho(false);
    // No NavSystem is added, so the agent has neither a surface nor a crowd to join.
    World world;
    NavAgent* agent = nullptr;
    world.loadScene([&](World& w) { agent = &w.createObject("Lonely").addComponent<NavAgent>(); });
    EXPECT_FALSE(agent->setDestination(glm::vec3(1.0f, 0.0f, 0.0f)));
    world.step(kFrame);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_FALSE(agent->pathPending());
    // Without navigation the distance is unknown, so it is infinite; 0 would look like an arrival.
    EXPECT_TRUE(std::isinf(agent->remainingDistance()));
    EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));
    Log::setEcho(true);
}

}  // namespace
}  // namespace sp

namespace sp {
namespace {

TEST(NavSystemLifetime, SystemGoneBeforeTheWorldIsSafe) {
    Log::setEcho(false);
    {
        // The inner block ends the world before the log echo is switched back on, so its teardown
        // stays quiet.
        World world;
        // Held by pointer so that it can end before the world, the reverse of the order in the
        // fixture.
        auto nav = std::make_unique<NavSystem>();
        world.addSystem(nav.get());
        world.loadScene([](World& w) {
            SceneObject& floor = w.createObject("Floor");
            floor.addComponent<NavFloor>().size = glm::vec3(10.0f, 0.2f, 10.0f);
            w.createObject("Walker").addComponent<NavAgent>();
        });
        ASSERT_TRUE(nav->buildFromScene(world));
        // Lets the agent join the crowd first, so that the system goes away while an agent is
        // still registered.
        world.step(kFrame);
        nav.reset();
        // The world must have dropped its pointer to the system; the step below would otherwise
        // reach a destroyed object.
        EXPECT_EQ(world.system<NavSystem>(), nullptr);
        world.step(kFrame);
    }
    Log::setEcho(true);
}

}  // namespace
}  // namespace sp

namespace sp {
namespace {

TEST(NavSystemLifetime, SystemAddedAfterTheSceneStillMovesAgents) {
    Log::setEcho(false);
    NavSystem nav;
    World world;
    NavAgent* agent = nullptr;
    world.loadScene([&](World& w) {
        w.createObject("Floor").addComponent<NavFloor>().size = glm::vec3(10.0f, 0.2f, 10.0f);
        agent = &w.createObject("Walker").addComponent<NavAgent>();
    });
    // Added only now, when the agent component already exists, so the agent has to find the system
    // later than at its creation.
    world.addSystem(&nav);
    ASSERT_TRUE(nav.buildFromScene(world));
    ASSERT_TRUE(agent->setDestination(glm::vec3(3.0f, 0.0f, 0.0f)));
    // Five seconds for a walk of 3 units.
    for (int i = 0; i < 300; ++i) world.step(kFrame);
    EXPECT_NEAR(agent->object().position().x, 3.0f, 0.05f);
    Log::setEcho(true);
}

}  // namespace
}  // namespace sp
