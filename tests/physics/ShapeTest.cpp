/*
 * Checks the geometry beneath the colliders, first on bare shapes and then on shapes taken from
 * colliders. Small helpers build spheres, capsules and boxes directly, so the overlap and
 * penetration cases need no world. The last test puts colliders on scaled and turned objects and
 * compares their world shapes and bounds with values worked out by hand. In the overlap table,
 * shapes that merely touch count as apart.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ColliderShape.h"
#include "engine/physics/SphereCollider.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

// A sphere is the round shape with a segment of zero length, so it shares one form with the
// capsule.
WorldShape sphereAt(glm::vec3 c, float r) { return WorldShape::round(c, r, 0.f); }
WorldShape capsuleAt(glm::vec3 c, float r, float halfSegment) { return WorldShape::round(c, r, halfSegment); }
// Yaw comes in degrees, but the shape takes its cosine and sine.
WorldShape boxAt(glm::vec3 c, glm::vec3 half, float yawDegrees = 0.f) {
    const float a = glm::radians(yawDegrees);
    return WorldShape::box(c, half, std::cos(a), std::sin(a));
}

TEST(ShapeTest, OverlapCases) {
    struct Case {
        const char* name;
        WorldShape a, b;
        bool overlap;
    };
    // The numbers sit close to the limits. Off the box corner 0.4 remains on x and on z, about
    // 0.57 in all and beyond the radius of 0.5, whereas the same 0.4 off a face is a hit. A box
    // turned by 45 degrees reaches 1.41 along x instead of 1, which leaves 0.19 to the sphere at
    // 1.6 with radius 0.3.
    const Case cases[] = {
        {"spheres apart", sphereAt({0, 0, 0}, 1), sphereAt({2.5f, 0, 0}, 1), false},
        {"spheres overlapping", sphereAt({0, 0, 0}, 1), sphereAt({1.9f, 0, 0}, 1), true},
        {"spheres touching", sphereAt({0, 0, 0}, 1), sphereAt({2, 0, 0}, 1), false},
        {"capsule over sphere, reaching it", capsuleAt({0, 2, 0}, 0.5f, 1.f), sphereAt({0, 0.2f, 0}, 0.5f),
         true},
        {"capsule over sphere, above it", capsuleAt({0, 3, 0}, 0.5f, 1.f), sphereAt({0, 0.2f, 0}, 0.5f),
         false},
        {"capsules side by side", capsuleAt({0, 0, 0}, 0.5f, 1.f), capsuleAt({0.9f, 1.5f, 0}, 0.5f, 1.f),
         true},
        {"sphere near box face", sphereAt({1.4f, 0, 0}, 0.5f), boxAt({0, 0, 0}, {1, 1, 1}), true},
        {"sphere off box corner", sphereAt({1.4f, 0, 1.4f}, 0.5f), boxAt({0, 0, 0}, {1, 1, 1}), false},
        {"sphere inside box", sphereAt({0, 0, 0}, 0.1f), boxAt({0, 0, 0}, {1, 1, 1}), true},
        {"box turned 45 reaches sphere", sphereAt({1.6f, 0, 0}, 0.3f), boxAt({0, 0, 0}, {1, 1, 1}, 45), true},
        {"box unturned misses sphere", sphereAt({1.6f, 0, 0}, 0.3f), boxAt({0, 0, 0}, {1, 1, 1}), false},
        {"boxes apart", boxAt({0, 0, 0}, {1, 1, 1}), boxAt({2.1f, 0, 0}, {1, 1, 1}), false},
        {"boxes overlapping", boxAt({0, 0, 0}, {1, 1, 1}), boxAt({1.9f, 0, 0}, {1, 1, 1}), true},
        {"boxes stacked touching", boxAt({0, 0, 0}, {1, 1, 1}), boxAt({0, 2, 0}, {1, 1, 1}), false},
        {"turned boxes corner gap", boxAt({0, 0, 0}, {1, 1, 1}, 45), boxAt({2.5f, 0, 2.5f}, {1, 1, 1}, 45),
         false},
        {"turned box corner reaching", boxAt({0, 0, 0}, {1, 1, 1}, 45), boxAt({2.3f, 0, 0}, {1, 1, 1}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shapesOverlap(c.a, c.b), c.overlap) << c.name;
        // The answer must not depend on which shape comes first, even when the two are of
        // different kinds.
        EXPECT_EQ(shapesOverlap(c.b, c.a), c.overlap) << c.name << " (swapped)";
    }
}

TEST(ShapeTest, PenetrationPushesOutOfTheNearestFace) {
    glm::vec3 n;
    float depth = 0.f;
    // Resting slightly inside a floor top: pushed straight up.
    ASSERT_TRUE(
        roundPenetration(capsuleAt({0, 0.99f, 0}, 0.5f, 0.5f), boxAt({0, -0.5f, 0}, {5, 0.5f, 5}), n, depth));
    EXPECT_NEAR(n.y, 1.f, 1e-5f);
    // The segment ends at 0.99 - 0.5 = 0.49 and the radius takes the capsule down to -0.01, while
    // the floor top lies at 0.
    EXPECT_NEAR(depth, 0.01f, 1e-4f);
    // Axis inside a wall near its -X face: out through that face.
    ASSERT_TRUE(
        roundPenetration(capsuleAt({-0.9f, 1, 0}, 0.5f, 0.5f), boxAt({0, 1, 0}, {1, 3, 3}), n, depth));
    EXPECT_NEAR(n.x, -1.f, 1e-5f);
    // With the axis inside the box, the depth is the way to the face plus the radius: 0.1 + 0.5.
    EXPECT_NEAR(depth, 0.6f, 1e-4f);
    EXPECT_FALSE(roundPenetration(sphereAt({3, 0, 0}, 0.5f), boxAt({0, 0, 0}, {1, 1, 1}), n, depth));
}

TEST(ShapeTest, CollidersFollowPositionYawScaleAndCentre) {
    test::TestWorld tw;
    SceneObject& o = tw.world().createObject("o");
    o.setPosition({10, 0, 0});
    o.setEulerAngles({0, 90, 0});
    o.setLocalScale({2, 1, 3});
    auto& box = o.addComponent<BoxCollider>();
    box.size = {1, 1, 1};
    box.center = {0, 0, 1};  // local +Z; turned by 90 degrees of yaw it points along world +X
    const WorldShape s = box.worldShape();
    EXPECT_NEAR(s.center.x, 13.f, 1e-4f);  // 1 * scale z 3
    // Half extents stay in the box's own axes: 1 * 2 / 2 on x and 1 * 3 / 2 on z.
    EXPECT_NEAR(s.half.x, 1.f, 1e-5f);
    EXPECT_NEAR(s.half.z, 1.5f, 1e-5f);
    const Aabb b = s.bounds();  // yaw 90: local z extent lies along world x
    EXPECT_NEAR(b.max.x - b.min.x, 3.f, 1e-4f);
    EXPECT_NEAR(b.max.z - b.min.z, 2.f, 1e-4f);

    auto& sphere = o.addComponent<SphereCollider>();
    sphere.radius = 0.5f;
    EXPECT_NEAR(sphere.worldShape().radius, 1.5f, 1e-5f);  // largest scale axis

    SceneObject& c = tw.world().createObject("c");
    c.setLocalScale({1, 2, 1});
    auto& capsule = c.addComponent<CapsuleCollider>();
    capsule.radius = 0.5f;
    capsule.height = 2.f;
    EXPECT_NEAR(capsule.worldShape().halfHeight, 1.5f, 1e-5f);  // 2 * 2 / 2 - 0.5
    const Aabb cb = capsule.worldBounds();
    // The bounds include the round ends: 2 * (1.5 + 0.5).
    EXPECT_NEAR(cb.max.y - cb.min.y, 4.f, 1e-4f);
}

}  // namespace
}  // namespace sp
