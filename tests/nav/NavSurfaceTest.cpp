/*
 * Builds navigation surfaces from plain boxes and checks what can be walked on, how far obstacles
 * push the edge back and where paths lead. The order is to fill a NavGeometry with floors and
 * obstacles, call build, and then ask nearestPoint or findPath. Success of build and readiness of
 * the surface are separate things: empty input builds without error but leaves nothing to walk on,
 * and a failed build keeps the earlier surface. Positions are compared with tolerances because the
 * surface is made from cells and follows the boxes only roughly.
 */
#include "engine/nav/NavSurface.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/core/Log.h"
#include "tests/nav/NavTestGeometry.h"

namespace sp {
namespace {

using navtest::floor;
using navtest::insideFootprint;
using navtest::obstacle;

// An empty path or a single point gives 0, since the loop starts at the second point.
float pathLength(const std::vector<glm::vec3>& points) {
    float length = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i) length += glm::distance(points[i - 1], points[i]);
    return length;
}

TEST(NavSurface, NothingWalkableGivesAnEmptySurface) {
    NavSurface surface;
    EXPECT_TRUE(surface.build({}));
    EXPECT_FALSE(surface.ready());
    // An empty surface answers queries with no value or an empty path, so callers need not ask
    // ready first.
    EXPECT_FALSE(surface.nearestPoint(glm::vec3(0.0f), glm::vec3(5.0f)).has_value());
    EXPECT_TRUE(surface.findPath(glm::vec3(0.0f), glm::vec3(1.0f)).empty());
}

TEST(NavSurface, FloorTopIsWalkable) {
    NavSurface surface;
    ASSERT_TRUE(surface.build({{floor(10.0f)}, {}}));
    ASSERT_TRUE(surface.ready());
    EXPECT_GT(surface.polygonCount(), 0);
    const auto p = surface.nearestPoint(glm::vec3(1.0f, 0.0f, 2.0f), glm::vec3(1.0f));
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->x, 1.0f, 1e-3f);
    EXPECT_NEAR(p->z, 2.0f, 1e-3f);
    EXPECT_NEAR(p->y, 0.0f, 0.25f);  // within a couple of cells of the floor top
}

TEST(NavSurface, FlatQuadAndYawedFloorAreWalkable) {
    NavSurface surface;
    // The box has no height at all, as a flat quad would, and must still count as a floor.
    const NavBox quad{glm::vec3(0.0f), glm::vec3(4.0f, 0.0f, 4.0f), 0.0f};
    ASSERT_TRUE(surface.build({{quad}, {}}));
    EXPECT_TRUE(surface.nearestPoint(glm::vec3(0.0f), glm::vec3(0.5f)).has_value());

    // A 2 x 10 strip turned by 90 degrees runs along x.
    const NavBox strip{glm::vec3(0.0f, -0.1f, 0.0f), glm::vec3(1.0f, 0.1f, 5.0f), 90.0f};
    ASSERT_TRUE(surface.build({{strip}, {}}));
    // The search box reaches just 0.3 m sideways. After the turn the strip covers x from -5 to 5
    // and z from -1 to 1, so (4, 0) is on it while (0, 4) is 3 m off. Swapping the two axes would
    // flip both results.
    EXPECT_TRUE(surface.nearestPoint(glm::vec3(4.0f, 0.0f, 0.0f), glm::vec3(0.3f, 1.0f, 0.3f)).has_value());
    EXPECT_FALSE(surface.nearestPoint(glm::vec3(0.0f, 0.0f, 4.0f), glm::vec3(0.3f, 1.0f, 0.3f)).has_value());
}

// carves tells whether the box should remove floor beneath it. The low step of 0.1 m does, while
// the overhead box starts at 2.5 m and leaves the floor below it walkable.
struct CarveCase {
    const char* name;
    NavBox box;
    bool carves;
};

class NavSurfaceCarve : public ::testing::TestWithParam<CarveCase> {};

TEST_P(NavSurfaceCarve, ObstacleKeepsTheSurfaceARadiusAway) {
    const CarveCase& c = GetParam();
    NavSurface surface;
    ASSERT_TRUE(surface.build({{floor(20.0f)}, {c.box}}));
    const auto p = surface.nearestPoint(c.box.centre, glm::vec3(5.0f));
    ASSERT_TRUE(p.has_value());
    const float horizontal = glm::distance(glm::vec2(p->x, p->z), glm::vec2(c.box.centre.x, c.box.centre.z));
    if (c.carves) {
        // The nearest walkable point lies beyond the footprint plus (about) the agent radius.
        const float reach = std::min(c.box.halfExtents.x, c.box.halfExtents.z);
        // The shorter half extent is used because the nearest free point may lie off either side.
        // One cell is taken away for rounding to the grid. For the axis-aligned box this demands
        // more than 1 m plus the agent radius, less a cell.
        EXPECT_GT(horizontal, reach + surface.settings().agentRadius - surface.settings().cellSize);
    } else {
        // With nothing cut away, the point right below the box's centre is its own nearest point.
        EXPECT_LT(horizontal, 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, NavSurfaceCarve,
    ::testing::Values(CarveCase{"AxisAligned", obstacle(glm::vec3(0.0f), 1.0f, 1.0f), true},
                      CarveCase{"Yawed", obstacle(glm::vec3(2.0f, 0.0f, -3.0f), 1.5f, 0.5f, 45.0f), true},
                      CarveCase{"LowStep", NavBox{glm::vec3(0.0f, 0.05f, 0.0f), glm::vec3(1.0f, 0.05f, 1.0f), 0.0f},
                                true},
                      CarveCase{"OverheadAboveAgentHeight",
                                NavBox{glm::vec3(0.0f, 3.0f, 0.0f), glm::vec3(1.0f, 0.5f, 1.0f), 0.0f}, false}),
    [](const ::testing::TestParamInfo<CarveCase>& info) { return std::string(info.param.name); });

TEST(NavSurface, PathGoesAroundAnObstacle) {
    NavSurface surface;
    const NavBox wall = obstacle(glm::vec3(0.0f), 0.5f, 4.0f);
    ASSERT_TRUE(surface.build({{floor(20.0f)}, {wall}}));
    const glm::vec3 from(-5.0f, 0.0f, 0.0f);
    const glm::vec3 to(5.0f, 0.0f, 0.0f);
    const std::vector<glm::vec3> path = surface.findPath(from, to);
    // A straight path has two points, so a third means at least one corner.
    ASSERT_GE(path.size(), 3u);
    EXPECT_NEAR(path.back().x, to.x, 1e-3f);
    EXPECT_NEAR(path.back().z, to.z, 1e-3f);
    for (const glm::vec3& p : path) EXPECT_FALSE(insideFootprint(p, wall, 0.2f)) << p.x << "," << p.z;
    // Around the 8 m wall: at least the two legs to its end and back.
    EXPECT_GT(pathLength(path), 2.0f * std::sqrt(5.0f * 5.0f + 4.0f * 4.0f) - 0.5f);
}

TEST(NavSurface, UnreachableTargetEndsAtTheNearestReachablePoint) {
    NavSurface surface;
    // Two floors with a 2 m gap between x = 4 and x = 6.
    ASSERT_TRUE(surface.build({{floor(8.0f), floor(8.0f, glm::vec3(10.0f, 0.0f, 0.0f))}, {}}));
    const std::vector<glm::vec3> path = surface.findPath(glm::vec3(0.0f), glm::vec3(10.0f, 0.0f, 0.0f));
    ASSERT_FALSE(path.empty());
    // The path ends at the first floor's edge at x = 4, drawn in by the agent radius, on the side
    // that faces the target.
    EXPECT_NEAR(path.back().x, 4.0f - surface.settings().agentRadius, 0.25f);
    EXPECT_NEAR(path.back().z, 0.0f, 0.25f);
}

TEST(NavSurface, RebuildReplacesTheSurface) {
    NavSurface surface;
    ASSERT_TRUE(surface.build({{floor(10.0f)}, {}}));
    const auto first = surface.generation();
    EXPECT_TRUE(surface.nearestPoint(glm::vec3(0.0f), glm::vec3(0.2f, 1.0f, 0.2f)).has_value());
    ASSERT_TRUE(surface.build({{floor(10.0f)}, {obstacle(glm::vec3(0.0f), 1.0f, 1.0f)}}));
    // The number grows with a rebuild, so a holder of older results can tell that the surface has
    // changed.
    EXPECT_GT(surface.generation(), first);
    const auto carved = surface.nearestPoint(glm::vec3(0.0f), glm::vec3(3.0f));
    ASSERT_TRUE(carved.has_value());
    EXPECT_GT(glm::length(glm::vec2(carved->x, carved->z)), 1.0f);
    surface.clear();
    EXPECT_FALSE(surface.ready());
}

TEST(NavSurface, BadSettingsKeepTheOldSurfaceAndLogAnError) {
    Log::setEcho(false);
    LogCapture capture;
    NavSurface surface;
    ASSERT_TRUE(surface.build({{floor(10.0f)}, {}}));
    NavSurfaceSettings bad;
    // A cell size of zero makes the build fail. It must return false, log exactly one error and
    // leave the surface from the first build in use.
    bad.cellSize = 0.0f;
    surface.setSettings(bad);
    EXPECT_FALSE(surface.build({{floor(10.0f)}, {}}));
    EXPECT_TRUE(surface.ready());
    EXPECT_EQ(capture.errorCount(), 1);
    Log::setEcho(true);
}

}  // namespace
}  // namespace sp
