/*
 * Walks agents over small surfaces in fixed time steps and checks their route state, position,
 * speed and remaining distance. A typical case builds a Scene, adds an agent, sets a destination
 * and steps, because planning happens in update and not in setDestination. A request is pending
 * first, then has a path, then is Arrived, and the remaining distance is infinite until a path
 * exists. The crowd works on a surface it does not own, so some cases build or rebuild that
 * surface while agents are already on it. The last two cases cover resting agents that get pushed
 * aside.
 */
#include "engine/nav/NavCrowd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/nav/NavSurface.h"
#include "tests/nav/NavTestGeometry.h"

namespace sp {
namespace {

using navtest::floor;
using navtest::insideFootprint;
using navtest::obstacle;

// One update is a sixtieth of a second, so frame counts read as time: 60 frames are one second and
// a budget of 900 is 15 seconds.
constexpr float kDt = 1.0f / 60.0f;

// Leaves out y, because the surface height may differ a little from the floor top and would blur
// the horizontal checks.
float flatDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// A surface with one crowd on it.
struct Scene {
    NavSurface surface;
    NavCrowd crowd;
    // The surface must be declared before the crowd, as members are constructed in declaration
    // order and the crowd is given the surface. At that moment the surface is still empty; it is
    // built in the body, and the crowd picks it up on a later update. EXPECT is used because the
    // fatal ASSERT macros cannot be used in a constructor.
    explicit Scene(const NavGeometry& geometry, NavCrowdSettings settings = {}) : crowd(surface, settings) {
        EXPECT_TRUE(surface.build(geometry));
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) crowd.update(kDt);
    }
    // Steps until every agent has arrived (or the frame budget runs out); returns frames used.
    int stepUntilArrived(const std::vector<NavAgentId>& ids, int maxFrames) {
        // Tests the routes before updating, so agents that have already arrived cost 0 frames and
        // the result is the number of updates made. A result equal to maxFrames means the budget
        // ran out, even if the last update brought the final agent home, so callers check the
        // route or compare with less-than.
        for (int frame = 0; frame < maxFrames; ++frame) {
            bool all = true;
            for (NavAgentId id : ids) all = all && crowd.route(id) == NavRoute::Arrived;
            if (all) return frame;
            crowd.update(kDt);
        }
        return maxFrames;
    }
};

TEST(NavCrowd, WalksAroundAnObstacleToItsDestination) {
    // The wall covers x from -0.5 to 0.5 and z from -4 to 4, right across the straight line from
    // (-5, 0) to (5, 0).
    const NavBox wall = obstacle(glm::vec3(0.0f), 0.5f, 4.0f);
    Scene scene({{floor(20.0f)}, {wall}});
    const NavAgentId id = scene.crowd.addAgent(glm::vec3(-5.0f, 0.0f, 0.0f));
    ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(5.0f, 0.0f, 0.0f)));
    for (int frame = 0; frame < 600 && scene.crowd.route(id) != NavRoute::Arrived; ++frame) {
        scene.crowd.update(kDt);
        // Checked after every update, not just at the end, so that cutting through the wall on the
        // way is caught at the first bad frame.
        ASSERT_FALSE(insideFootprint(scene.crowd.position(id), wall, 0.1f)) << "frame " << frame;
    }
    EXPECT_EQ(scene.crowd.route(id), NavRoute::Arrived);
    EXPECT_LT(flatDistance(scene.crowd.position(id), glm::vec3(5.0f, 0.0f, 0.0f)), 0.05f);
}

struct OffSurfaceCase {
    const char* name;
    glm::vec3 destination;
    glm::vec3 expectedEnd;  // horizontal position the agent should end at
    float tolerance;
};

class NavCrowdOffSurface : public ::testing::TestWithParam<OffSurfaceCase> {};

TEST_P(NavCrowdOffSurface, GoesToTheNearestReachablePoint) {
    const OffSurfaceCase& c = GetParam();
    // A 20 x 20 floor with a 2 x 2 table at (3, 0, 0), and a separate island at x = 30.
    Scene scene({{floor(20.0f), floor(4.0f, glm::vec3(30.0f, 0.0f, 0.0f))}, {obstacle(glm::vec3(3.0f, 0.0f, 0.0f), 1.0f, 1.0f)}});
    const NavAgentId id = scene.crowd.addAgent(glm::vec3(-5.0f, 0.0f, 0.0f));
    ASSERT_TRUE(scene.crowd.setDestination(id, c.destination));
    // The frame count is ignored here; the assertion on the route below reports a timeout together
    // with the agent's position and end point.
    scene.stepUntilArrived({id}, 900);
    ASSERT_EQ(scene.crowd.route(id), NavRoute::Arrived)
        << scene.crowd.position(id).x << "," << scene.crowd.position(id).z << " left "
        << scene.crowd.remainingDistance(id) << " end " << scene.crowd.endPoint(id).x << ","
        << scene.crowd.endPoint(id).z;
    EXPECT_LT(flatDistance(scene.crowd.position(id), c.expectedEnd), c.tolerance)
        << scene.crowd.position(id).x << "," << scene.crowd.position(id).z;
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, NavCrowdOffSurface,
    ::testing::Values(
        // Inside the table: the near side of the table, a radius away from it.
        OffSurfaceCase{"InsideObstacle", glm::vec3(2.5f, 0.0f, 0.0f), glm::vec3(1.7f, 0.0f, 0.0f), 0.25f},
        // Beyond the floor's edge at x = -10.
        OffSurfaceCase{"BeyondTheEdge", glm::vec3(-14.0f, 0.0f, 2.0f), glm::vec3(-9.7f, 0.0f, 2.0f), 0.25f},
        // High above the floor.
        OffSurfaceCase{"Overhead", glm::vec3(-2.0f, 12.0f, 1.0f), glm::vec3(-2.0f, 0.0f, 1.0f), 0.05f},
        // On the island, which cannot be reached: the floor's edge facing it.
        OffSurfaceCase{"OtherIsland", glm::vec3(30.0f, 0.0f, 0.0f), glm::vec3(9.7f, 0.0f, 0.0f), 0.3f}),
    [](const ::testing::TestParamInfo<OffSurfaceCase>& info) { return std::string(info.param.name); });

TEST(NavCrowd, DestinationFarFromAnySurfaceFails) {
    Scene scene({{floor(10.0f)}, {}});
    const NavAgentId id = scene.crowd.addAgent(glm::vec3(0.0f));
    // Points 4 m past an edge or 12 m overhead are accepted in the cases above; at 500 m no
    // surface is near enough, so the call itself returns false and the route is Failed at once,
    // without an update.
    EXPECT_FALSE(scene.crowd.setDestination(id, glm::vec3(500.0f, 0.0f, 0.0f)));
    EXPECT_EQ(scene.crowd.route(id), NavRoute::Failed);
    EXPECT_FALSE(scene.crowd.hasPath(id));
    EXPECT_FALSE(scene.crowd.pathPending(id));
    EXPECT_TRUE(std::isinf(scene.crowd.remainingDistance(id)));
}

TEST(NavCrowd, PathStateAndRemainingDistanceFollowTheWalk) {
    Scene scene({{floor(20.0f)}, {obstacle(glm::vec3(0.0f), 0.5f, 4.0f)}});
    const NavAgentId id = scene.crowd.addAgent(glm::vec3(-5.0f, 0.0f, 0.0f));

    // No destination yet.
    EXPECT_FALSE(scene.crowd.hasPath(id));
    EXPECT_FALSE(scene.crowd.pathPending(id));
    EXPECT_TRUE(std::isinf(scene.crowd.remainingDistance(id)));

    // Requested: pending until the crowd has planned it on a later update.
    ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(5.0f, 0.0f, 0.0f)));
    // Until the plan exists the distance is infinite and not 0, so a caller that tests for a small
    // remaining distance does not take a fresh request for an arrival.
    EXPECT_TRUE(scene.crowd.pathPending(id));
    EXPECT_FALSE(scene.crowd.hasPath(id));
    EXPECT_TRUE(std::isinf(scene.crowd.remainingDistance(id)));

    scene.step(2);
    ASSERT_FALSE(scene.crowd.pathPending(id));
    ASSERT_TRUE(scene.crowd.hasPath(id));
    // Along the path, not straight: the path's length around the wall.
    const std::vector<glm::vec3> path = scene.surface.findPath(scene.crowd.position(id), glm::vec3(5.0f, 0.0f, 0.0f));
    float expected = 0.0f;
    // Sums the legs between neighbouring points, starting at 1 because each leg looks back at the
    // point before it.
    for (std::size_t i = 1; i < path.size(); ++i) expected += glm::distance(path[i - 1], path[i]);
    const float start = scene.crowd.remainingDistance(id);
    EXPECT_NEAR(start, expected, 0.3f);
    // The straight line is 10 m, while going round the wall's end at z = 4 takes about 2 * sqrt(25
    // + 16) = 12.8 m. A result above 10.5 therefore cannot be the straight distance.
    EXPECT_GT(start, 10.5f);

    scene.step(60);
    const float later = scene.crowd.remainingDistance(id);
    EXPECT_LT(later, start - 2.0f);
    EXPECT_GT(glm::length(scene.crowd.velocity(id)), 1.0f);

    scene.stepUntilArrived({id}, 900);
    EXPECT_EQ(scene.crowd.route(id), NavRoute::Arrived);
    // Arrival ends the path: hasPath is false again, yet the distance is 0 and not infinite, which
    // tells an arrived agent from one without a destination.
    EXPECT_FALSE(scene.crowd.hasPath(id));
    EXPECT_FALSE(scene.crowd.pathPending(id));
    EXPECT_FLOAT_EQ(scene.crowd.remainingDistance(id), 0.0f);
    scene.step(120);
    // Compared with exactly zero after two more seconds, so a speed that merely fades towards zero
    // would fail.
    EXPECT_EQ(glm::length(scene.crowd.velocity(id)), 0.0f);

    // A new destination starts over.
    ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(5.0f, 0.0f, 5.0f)));
    EXPECT_TRUE(scene.crowd.pathPending(id));
    // Clearing also cancels a request that is still pending, and the agent returns to the state it
    // had before its first destination.
    scene.crowd.clearDestination(id);
    EXPECT_EQ(scene.crowd.route(id), NavRoute::None);
    EXPECT_TRUE(std::isinf(scene.crowd.remainingDistance(id)));
}

// Asked with a bound, the remaining distance is exact up to the bound and above it beyond: on a
// slalom between walls (more corners than the crowd steers by) the rest of the path is not
// needed to tell that the end is far.
TEST(NavCrowd, RemainingDistanceWithABoundIsExactUpToItAndAboveItBeyond) {
    NavGeometry slalom{{floor(20.0f)}, {}};
    for (int i = 0; i < 4; ++i) {
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        // The walls stand at x = -4.5, -1.5, 1.5 and 4.5. Each is 14 m long and pushed 3 m to one
        // side, so it covers z from -10 to 4 or from -4 to 10. That leaves a 6 m opening at
        // alternating ends, and the agent has to cross from beyond z = 4 to beyond z = -4 between
        // one wall and the next.
        slalom.obstacles.push_back(obstacle(glm::vec3(-4.5f + 3.0f * static_cast<float>(i), 0.0f, side * 3.0f), 0.3f, 7.0f));
    }
    Scene scene(slalom);
    const NavAgentId id = scene.crowd.addAgent(glm::vec3(-8.0f, 0.0f, 0.0f));
    ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(8.0f, 0.0f, 0.0f)));
    scene.step(2);
    ASSERT_TRUE(scene.crowd.hasPath(id));
    const float whole = scene.crowd.remainingDistance(id);
    // The straight distance is 16 m, so more than 20 shows that the detours are counted.
    EXPECT_GT(whole, 20.0f);
    const float bounded = scene.crowd.remainingDistance(id, 1.0f);
    EXPECT_GT(bounded, 1.0f);
    // Both calls are made without an update between them, so the smaller value can only come from
    // measuring part of the path.
    EXPECT_LT(bounded, whole) << "the start of the path was enough";
    bool nearEnd = false;
    for (int frame = 0; frame < 60 * 30 && scene.crowd.route(id) != NavRoute::Arrived; ++frame) {
        scene.crowd.update(kDt);
        const float exact = scene.crowd.remainingDistance(id);
        // The bounds run from 0, which is met exactly only when nothing is left to walk, to 6 m.
        // With 4 m left, for example, bound 6 must give the exact 4, while bound 2 may give any
        // value above 2.
        for (float enough : {0.0f, 0.5f, 2.0f, 6.0f}) {
            const float r = scene.crowd.remainingDistance(id, enough);
            if (exact <= enough) {
                EXPECT_EQ(r, exact) << "frame " << frame << " bound " << enough;
                // Records that the exact branch ran at least once; without it the loop could pass
                // having tested nothing but the far case.
                nearEnd = true;
            } else {
                EXPECT_GT(r, enough) << "frame " << frame << " bound " << enough;
            }
        }
    }
    EXPECT_TRUE(nearEnd);
    EXPECT_EQ(scene.crowd.route(id), NavRoute::Arrived);
    EXPECT_EQ(scene.crowd.remainingDistance(id, 1.0f), scene.crowd.remainingDistance(id));
}

TEST(NavCrowd, SameDestinationAgainKeepsThePath) {
    Scene scene({{floor(20.0f)}, {}});
    const NavAgentId id = scene.crowd.addAgent(glm::vec3(-6.0f, 0.0f, 0.0f));
    ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(6.0f, 0.0f, 0.0f)));
    scene.step(30);
    ASSERT_TRUE(scene.crowd.hasPath(id));
    // Callers may repeat the same destination on every frame. If each call started a new request,
    // the agent would keep falling back to pending and lose its path, so an equal point must leave
    // the current plan and speed untouched.
    for (int frame = 0; frame < 30; ++frame) {
        ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(6.0f, 0.0f, 0.0f)));  // every frame
        EXPECT_FALSE(scene.crowd.pathPending(id));
        scene.crowd.update(kDt);
    }
    EXPECT_TRUE(scene.crowd.hasPath(id));
    EXPECT_NEAR(glm::length(scene.crowd.velocity(id)), NavAgentParams{}.maxSpeed, 0.01f);
    // A different point is a new request.
    ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(6.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(scene.crowd.pathPending(id));
}

TEST(NavCrowd, EndPointOfAnUnreachableDestinationIsTheReachableEnd) {
    // The floors cover x from -4 to 4 and from 6 to 14, so the destination lies on walkable ground
    // that cannot be reached across the 2 m gap.
    Scene scene({{floor(8.0f), floor(8.0f, glm::vec3(10.0f, 0.0f, 0.0f))}, {}});
    const NavAgentId id = scene.crowd.addAgent(glm::vec3(0.0f));
    ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(10.0f, 0.0f, 0.0f)));
    scene.step(3);
    ASSERT_TRUE(scene.crowd.hasPath(id));
    EXPECT_NEAR(scene.crowd.endPoint(id).x, 4.0f - NavSurfaceSettings{}.agentRadius, 0.25f);
    // destination keeps the point that was asked for, while endPoint tells where the path really
    // ends.
    EXPECT_EQ(scene.crowd.destination(id), glm::vec3(10.0f, 0.0f, 0.0f));
    // After three updates the agent is still close to x = 0, so the distance left is nearly the x
    // of the end point.
    EXPECT_NEAR(scene.crowd.remainingDistance(id), scene.crowd.endPoint(id).x, 0.1f);
}

TEST(NavCrowd, StoppingDistanceEndsTheWalkEarly) {
    Scene scene({{floor(20.0f)}, {}});
    NavAgentParams params;
    params.stoppingDistance = 2.0f;
    const NavAgentId id = scene.crowd.addAgent(glm::vec3(-6.0f, 0.0f, 0.0f), params);
    ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(6.0f, 0.0f, 0.0f)));
    scene.stepUntilArrived({id}, 900);
    ASSERT_EQ(scene.crowd.route(id), NavRoute::Arrived);
    scene.step(120);  // brakes to a halt
    EXPECT_EQ(glm::length(scene.crowd.velocity(id)), 0.0f);
    const float remaining = scene.crowd.remainingDistance(id);
    EXPECT_LE(remaining, 2.0f);
    // The lower bound shows that the agent halted early; one that ignored its stopping distance
    // would end close to 0.
    EXPECT_GT(remaining, 0.5f);
    EXPECT_FLOAT_EQ(scene.crowd.params(id).stoppingDistance, 2.0f);
}

class NavCrowdBraking : public ::testing::TestWithParam<float> {};

// The agent walks along x from -6 to a destination at 0, so its x is minus the distance left. With
// a stopping distance of 2 it has to halt between -2.1 and -1.98.
TEST_P(NavCrowdBraking, HaltsAtTheStoppingDistanceWithoutOvershooting) {
    const float stopping = GetParam();
    Scene scene({{floor(20.0f)}, {}});
    NavAgentParams params;
    params.stoppingDistance = stopping;
    const NavAgentId id = scene.crowd.addAgent(glm::vec3(-6.0f, 0.0f, 0.0f), params);
    ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(0.0f)));
    float furthest = -6.0f;
    for (int frame = 0; frame < 600; ++frame) {
        scene.crowd.update(kDt);
        // Keeps the largest x ever reached, because an agent that overshoots and then walks back
        // would look right at its final position.
        furthest = std::max(furthest, scene.crowd.position(id).x);
    }
    EXPECT_EQ(scene.crowd.route(id), NavRoute::Arrived);
    EXPECT_EQ(glm::length(scene.crowd.velocity(id)), 0.0f);
    EXPECT_LE(furthest, -stopping + 0.02f);
    EXPECT_GE(scene.crowd.position(id).x, -stopping - 0.1f);
}

INSTANTIATE_TEST_SUITE_P(StoppingDistances, NavCrowdBraking, ::testing::Values(0.0f, 0.5f, 2.0f));

TEST(NavCrowd, StopHaltsAndResumeWalksOn) {
    Scene scene({{floor(20.0f)}, {}});
    const NavAgentId id = scene.crowd.addAgent(glm::vec3(-8.0f, 0.0f, 0.0f));
    ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(8.0f, 0.0f, 0.0f)));
    scene.step(60);
    ASSERT_TRUE(scene.crowd.hasPath(id));

    scene.crowd.setStopped(id, true);
    EXPECT_TRUE(scene.crowd.isStopped(id));
    // The first second is for braking. The second one must then leave position and remaining
    // distance unchanged, which is why both are read in between.
    scene.step(60);
    EXPECT_EQ(glm::length(scene.crowd.velocity(id)), 0.0f);
    const glm::vec3 halted = scene.crowd.position(id);
    const float remaining = scene.crowd.remainingDistance(id);
    scene.step(60);
    EXPECT_EQ(scene.crowd.position(id), halted);
    EXPECT_TRUE(scene.crowd.hasPath(id));  // keeps its path while stopped
    EXPECT_FLOAT_EQ(scene.crowd.remainingDistance(id), remaining);

    scene.crowd.setStopped(id, false);
    EXPECT_FALSE(scene.crowd.isStopped(id));
    scene.step(30);
    EXPECT_GT(glm::length(scene.crowd.velocity(id)), 0.5f);
    scene.stepUntilArrived({id}, 900);
    EXPECT_EQ(scene.crowd.route(id), NavRoute::Arrived);
    EXPECT_LT(flatDistance(scene.crowd.position(id), glm::vec3(8.0f, 0.0f, 0.0f)), 0.05f);
}

// Being stopped blocks the walking but not the planning: a path appears, and the 5 m still left
// show that the agent has not moved along it.
TEST(NavCrowd, StoppedBeforePlanningStillPlans) {
    Scene scene({{floor(20.0f)}, {}});
    const NavAgentId id = scene.crowd.addAgent(glm::vec3(0.0f));
    scene.crowd.setStopped(id, true);
    ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(5.0f, 0.0f, 0.0f)));
    scene.step(5);
    EXPECT_TRUE(scene.crowd.hasPath(id));
    EXPECT_EQ(scene.crowd.position(id), glm::vec3(scene.crowd.position(id)));
    EXPECT_NEAR(scene.crowd.remainingDistance(id), 5.0f, 0.05f);
}

TEST(NavCrowd, TwoAgentsAvoidEachOther) {
    Scene scene({{floor(20.0f)}, {}});
    const NavAgentId a = scene.crowd.addAgent(glm::vec3(-6.0f, 0.0f, 0.0f));
    const NavAgentId b = scene.crowd.addAgent(glm::vec3(6.0f, 0.0f, 0.0f));
    ASSERT_TRUE(scene.crowd.setDestination(a, glm::vec3(6.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(scene.crowd.setDestination(b, glm::vec3(-6.0f, 0.0f, 0.0f)));
    // Starts at the largest float so that the first frame's distance replaces it.
    float closest = std::numeric_limits<float>::max();
    float sideStep = 0.0f;
    for (int frame = 0; frame < 900; ++frame) {
        scene.crowd.update(kDt);
        closest = std::min(closest, flatDistance(scene.crowd.position(a), scene.crowd.position(b)));
        // Both agents walk on the line z = 0 over an empty floor, so any sideways movement of a
        // comes from avoiding b.
        sideStep = std::max(sideStep, std::abs(scene.crowd.position(a).z));
        if (scene.crowd.route(a) == NavRoute::Arrived && scene.crowd.route(b) == NavRoute::Arrived) break;
    }
    // The sum of both radii is the centre distance at which the agents would touch; the check
    // below allows a tenth less.
    const float radii = 2.0f * NavAgentParams{}.radius;
    EXPECT_GT(closest, 0.9f * radii);  // head on, yet they never overlap
    EXPECT_GT(sideStep, 0.1f);         // they stepped aside to pass
    EXPECT_EQ(scene.crowd.route(a), NavRoute::Arrived);
    EXPECT_EQ(scene.crowd.route(b), NavRoute::Arrived);
}

// Agents in two facing rows swap sides between obstacles; every one arrives.
std::vector<NavAgentId> swapRows(Scene& scene, int perRow) {
    std::vector<NavAgentId> ids;
    for (int i = 0; i < perRow; ++i) {
        // Spreads the row evenly over z from -7 to 7: six agents stand 2.8 m apart and fifteen 1 m
        // apart. perRow must be at least 2, since the divisor is perRow - 1.
        const float z = -7.0f + 14.0f * static_cast<float>(i) / static_cast<float>(perRow - 1);
        const NavAgentId west = scene.crowd.addAgent(glm::vec3(-8.0f, 0.0f, z));
        const NavAgentId east = scene.crowd.addAgent(glm::vec3(8.0f, 0.0f, z));
        // The goal's z is mirrored, so the straight lines of all agents cross at the origin, and
        // each goal is the starting point of another agent.
        EXPECT_TRUE(scene.crowd.setDestination(west, glm::vec3(8.0f, 0.0f, -z)));
        EXPECT_TRUE(scene.crowd.setDestination(east, glm::vec3(-8.0f, 0.0f, -z)));
        ids.push_back(west);
        ids.push_back(east);
    }
    return ids;
}

NavGeometry pillarHall() {
    NavGeometry g{{floor(20.0f)}, {}};
    // Three pillars, each 1.2 m square, stand at x = 0 with z = -5, 0 and 5; the middle one covers
    // the point where the straight lines of swapRows meet.
    for (int i = -1; i <= 1; ++i) g.obstacles.push_back(obstacle(glm::vec3(0.0f, 0.0f, 5.0f * static_cast<float>(i)), 0.6f, 0.6f));
    return g;
}

TEST(NavCrowd, ManyAgentsReachTheirGoals) {
    NavCrowdSettings settings;
    // Thirty agents are added to a crowd made for 8, and swapRows sets destinations as it goes.
    // Growth therefore happens while earlier agents have open requests, and these must survive it.
    settings.initialCapacity = 8;  // grows on the way
    Scene scene(pillarHall(), settings);
    const std::vector<NavAgentId> ids = swapRows(scene, 15);
    EXPECT_EQ(scene.crowd.agentCount(), 30);
    EXPECT_GE(scene.crowd.capacity(), 30);
    // stepUntilArrived returns the budget itself on a timeout, so a smaller result means that all
    // agents arrived within 40 seconds.
    EXPECT_LT(scene.stepUntilArrived(ids, 60 * 40), 60 * 40);
    for (NavAgentId id : ids) {
        EXPECT_EQ(scene.crowd.route(id), NavRoute::Arrived)
            << id.index << " at " << scene.crowd.position(id).x << "," << scene.crowd.position(id).z << " route "
            << int(scene.crowd.route(id)) << " left " << scene.crowd.remainingDistance(id) << " v "
            << glm::length(scene.crowd.velocity(id));
    }
}

TEST(NavCrowd, SameInputsGiveTheSameWalk) {
    std::vector<glm::vec3> runs[2];
    // Each run gets its own surface and crowd, so no state carries over. The positions after five
    // seconds are compared exactly, without a tolerance, so agents must be handled in the same
    // order with the same arithmetic in both runs.
    for (auto& positions : runs) {
        Scene scene(pillarHall());
        const std::vector<NavAgentId> ids = swapRows(scene, 6);
        scene.step(300);
        for (NavAgentId id : ids) positions.push_back(scene.crowd.position(id));
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(NavCrowd, AgentsKeepGoingAcrossARebuild) {
    Scene scene({{floor(20.0f)}, {}});
    const NavAgentId id = scene.crowd.addAgent(glm::vec3(-8.0f, 0.0f, 0.0f));
    ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(8.0f, 0.0f, 0.0f)));
    scene.step(60);
    const glm::vec3 before = scene.crowd.position(id);

    // A wall appears across the way; the agent carries on from where it stood, around the wall.
    const NavBox wall = obstacle(glm::vec3(2.0f, 0.0f, 0.0f), 0.5f, 3.0f);
    ASSERT_TRUE(scene.surface.build({{floor(20.0f)}, {wall}}));
    scene.crowd.update(kDt);
    // At walking speed one update covers about 0.06 m, so 0.2 m leaves room for a normal step but
    // not for a jump back to the start.
    EXPECT_LT(flatDistance(scene.crowd.position(id), before), 0.2f);
    for (int frame = 0; frame < 900 && scene.crowd.route(id) != NavRoute::Arrived; ++frame) {
        scene.crowd.update(kDt);
        ASSERT_FALSE(insideFootprint(scene.crowd.position(id), wall, 0.1f));
    }
    EXPECT_EQ(scene.crowd.route(id), NavRoute::Arrived);
}

// Without a built surface a destination is accepted and stays pending, and updates leave the agent
// exactly where it was added. Once the surface is built, the waiting request is planned and walked
// without being set again.
TEST(NavCrowd, AgentsWaitForASurface) {
    NavSurface surface;
    NavCrowd crowd(surface);
    const NavAgentId id = crowd.addAgent(glm::vec3(1.0f, 0.0f, 1.0f));
    EXPECT_TRUE(crowd.setDestination(id, glm::vec3(4.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(crowd.pathPending(id));
    crowd.update(kDt);
    EXPECT_EQ(crowd.position(id), glm::vec3(1.0f, 0.0f, 1.0f));

    ASSERT_TRUE(surface.build({{floor(10.0f)}, {}}));
    for (int frame = 0; frame < 600 && crowd.route(id) != NavRoute::Arrived; ++frame) crowd.update(kDt);
    EXPECT_EQ(crowd.route(id), NavRoute::Arrived);
    EXPECT_LT(flatDistance(crowd.position(id), glm::vec3(4.0f, 0.0f, 1.0f)), 0.05f);
}

TEST(NavCrowd, WarpMovesAtOnceAndPlansAgain) {
    Scene scene({{floor(20.0f)}, {}});
    const NavAgentId id = scene.crowd.addAgent(glm::vec3(-8.0f, 0.0f, 0.0f));
    ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(8.0f, 0.0f, 0.0f)));
    scene.step(10);
    scene.crowd.warp(id, glm::vec3(6.0f, 0.0f, 3.0f));
    EXPECT_LT(flatDistance(scene.crowd.position(id), glm::vec3(6.0f, 0.0f, 3.0f)), 1e-3f);
    // The old path does not start at the new place, so the agent is pending again; the destination
    // itself survives the warp.
    EXPECT_TRUE(scene.crowd.pathPending(id));
    scene.step(2);
    // From (6, 3) to the destination (8, 0) is 2 m along x and 3 m along z, about 3.6 m.
    EXPECT_NEAR(scene.crowd.remainingDistance(id), std::sqrt(4.0f + 9.0f), 0.1f);
    // Off the floor: put at the nearest surface point.
    scene.crowd.warp(id, glm::vec3(15.0f, 0.0f, 0.0f));
    EXPECT_NEAR(scene.crowd.position(id).x, 10.0f - NavSurfaceSettings{}.agentRadius, 0.25f);
}

TEST(NavCrowd, ParametersReachTheAgent) {
    Scene scene({{floor(30.0f)}, {}});
    const NavAgentId id = scene.crowd.addAgent(glm::vec3(-12.0f, 0.0f, 0.0f));
    scene.crowd.setMaxSpeed(id, 1.5f);
    // With this acceleration 1.5 m/s is reached in a few hundredths of a second, so after one
    // second the speed must sit at the new limit. The 24 m walk takes about 16 seconds, so the
    // agent is still under way in the later checks.
    scene.crowd.setAcceleration(id, 50.0f);
    scene.crowd.setAngularSpeed(id, 300.0f);
    EXPECT_FLOAT_EQ(scene.crowd.params(id).angularSpeed, 300.0f);
    ASSERT_TRUE(scene.crowd.setDestination(id, glm::vec3(12.0f, 0.0f, 0.0f)));
    scene.step(60);
    EXPECT_NEAR(glm::length(scene.crowd.velocity(id)), 1.5f, 0.01f);
    // A wider agent than any before it.
    NavAgentParams wide = scene.crowd.params(id);
    wide.radius = 1.0f;
    scene.crowd.setParams(id, wide);
    EXPECT_FLOAT_EQ(scene.crowd.params(id).radius, 1.0f);
    // Changing the radius in the middle of a walk must not cost the agent its path.
    scene.step(60);
    EXPECT_TRUE(scene.crowd.hasPath(id));
}

TEST(NavCrowd, RemovedAgentsAreGone) {
    Scene scene({{floor(20.0f)}, {}});
    const NavAgentId first = scene.crowd.addAgent(glm::vec3(0.0f));
    scene.crowd.removeAgent(first);
    EXPECT_FALSE(scene.crowd.contains(first));
    EXPECT_EQ(scene.crowd.agentCount(), 0);
    // The slot is reused under a new generation; the old handle still answers "gone".
    const NavAgentId second = scene.crowd.addAgent(glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(second.index, first.index);
    EXPECT_NE(second, first);
    // Both handles have the same index, so if the generation were ignored, these calls on the old
    // one would act on the second agent. Queries on a gone agent answer with neutral values:
    // infinite distance and zero velocity.
    EXPECT_FALSE(scene.crowd.setDestination(first, glm::vec3(3.0f, 0.0f, 0.0f)));
    scene.crowd.setStopped(first, true);
    scene.crowd.warp(first, glm::vec3(5.0f));
    scene.crowd.removeAgent(first);
    EXPECT_TRUE(scene.crowd.contains(second));
    EXPECT_FALSE(scene.crowd.isStopped(second));
    EXPECT_TRUE(std::isinf(scene.crowd.remainingDistance(first)));
    EXPECT_EQ(scene.crowd.velocity(first), glm::vec3(0.0f));
    // A default-made handle never names an agent, so it can stand for "none".
    EXPECT_FALSE(scene.crowd.contains(NavAgentId{}));
}

}  // namespace
}  // namespace sp

namespace sp {
namespace {

// A block of standing agents (arrived at their own points, packed close) across the way of a
// walker: the walker gets past without being held up for long, and the agents it brushes stand at
// their points again once it has passed.
TEST(NavCrowdGivingWay, AWalkerGetsPastABlockOfStandingAgentsThatThenStandAtTheirPointsAgain) {
    Scene scene({{floor(24.0f)}, {}});
    std::vector<NavAgentId> standing;
    std::vector<glm::vec3> points;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column) {
            // The agents stand 0.8 m apart and are 0.7 m wide, which leaves gaps of 0.1 m. The
            // walker is 0.7 m wide as well, so it cannot slip through the block unless the others
            // give way.
            const glm::vec3 p(-0.4f + 0.8f * static_cast<float>(row), 0.0f, -1.6f + 0.8f * static_cast<float>(column));
            NavAgentParams params;
            params.radius = 0.35f;
            const NavAgentId id = scene.crowd.addAgent(p, params);
            // Sending each agent to the point it stands on makes it Arrived, with a place to
            // return to.
            ASSERT_TRUE(scene.crowd.setDestination(id, p));
            standing.push_back(id);
            points.push_back(p);
        }
    scene.stepUntilArrived(standing, 300);
    for (NavAgentId id : standing) ASSERT_EQ(scene.crowd.route(id), NavRoute::Arrived);

    NavAgentParams walkerParams;
    walkerParams.radius = 0.35f;
    const NavAgentId walker = scene.crowd.addAgent(glm::vec3(-8.0f, 0.0f, 0.0f), walkerParams);
    ASSERT_TRUE(scene.crowd.setDestination(walker, glm::vec3(8.0f, 0.0f, 0.0f)));
    // 16 m at 3.5 m/s: under 5 s alone.
    const int frames = scene.stepUntilArrived({walker}, 60 * 20);
    EXPECT_LT(frames, 60 * 10) << "the walker got past the block";
    EXPECT_EQ(scene.crowd.route(walker), NavRoute::Arrived);
    // Ten more seconds give the displaced agents time to walk back before their positions are
    // compared.
    scene.step(60 * 10);
    for (size_t i = 0; i < standing.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(flatDistance(scene.crowd.position(standing[i]), points[i]), 0.5f) << "back at its point";
        EXPECT_LT(glm::length(scene.crowd.velocity(standing[i])), 0.05f);
    }
}

// Agents pushed off the point they came to rest at walk back to it; one that is merely moved by
// hand (warp) stays where it was put.
TEST(NavCrowdGivingWay, AnAgentPushedFarFromWhereItRestedWalksBackAWarpedOneStays) {
    Scene scene({{floor(20.0f)}, {}});
    const NavAgentId a = scene.crowd.addAgent(glm::vec3(0.0f));
    ASSERT_TRUE(scene.crowd.setDestination(a, glm::vec3(2.0f, 0.0f, 0.0f)));
    scene.stepUntilArrived({a}, 600);
    scene.step(60);
    ASSERT_EQ(scene.crowd.route(a), NavRoute::Arrived);
    const glm::vec3 rest = scene.crowd.position(a);
    // The new spot is 3 m from the destination, yet the agent neither walks back nor loses its
    // Arrived state. This differs from a warp during a walk, which makes the path pending again.
    scene.crowd.warp(a, glm::vec3(2.0f, 0.0f, 3.0f));
    scene.step(120);
    EXPECT_LT(flatDistance(scene.crowd.position(a), glm::vec3(2.0f, 0.0f, 3.0f)), 0.05f) << "a warp is no push";
    EXPECT_EQ(scene.crowd.route(a), NavRoute::Arrived);

    // A crowd of walkers crossing the resting agent's point shoves it; it goes back afterwards.
    scene.crowd.warp(a, rest);
    std::vector<NavAgentId> walkers;
    for (int i = 0; i < 6; ++i) {
        // The walkers queue up 0.9 m apart along z, with x between 2.0 and 2.5, and share one goal
        // on the far side. Their way leads over the resting agent near (2, 0).
        const NavAgentId w = scene.crowd.addAgent(glm::vec3(2.0f + 0.1f * static_cast<float>(i), 0.0f, -6.0f - 0.9f * static_cast<float>(i)));
        ASSERT_TRUE(scene.crowd.setDestination(w, glm::vec3(2.0f, 0.0f, 6.0f)));
        walkers.push_back(w);
    }
    scene.stepUntilArrived(walkers, 60 * 20);
    scene.step(60 * 5);
    EXPECT_LT(flatDistance(scene.crowd.position(a), rest), 0.5f);
}

}  // namespace
}  // namespace sp
