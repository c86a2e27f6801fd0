#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/MainCamera.h"
#include "restaurant/CameraBounds.h"
#include "restaurant/CameraFollow.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

class CameraFollowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        target = &tw.world().createObject("Player");
        target->setPosition({10, 0, 0});
        cam = &tw.world().createObject("Main Camera");
        cam->setEulerAngles({45, 0, 0});
        follow = &cam->addComponent<CameraFollow>();
        follow->distance = 8.f;
        follow->height = 6.f;
        follow->smoothness = 1.f;
        follow->camTarget = target;
    }
    test::TestWorld tw;
    SceneObject* target = nullptr;
    SceneObject* cam = nullptr;
    CameraFollow* follow = nullptr;
};

TEST_F(CameraFollowTest, OneSpringStepMatchesTheDampingFormula) {
    // current 0, target (10, 6, -8), smoothing 1 s, dt 1/60: omega 2, x 1/30,
    // e = 1 / (1 + x + 0.48 x^2 + 0.235 x^3); change = -T; temp = omega * change * dt;
    // velocity = -omega * temp * e; position = T + (change + temp) * e.
    tw.step();
    const double x = 2.0 / 60.0;
    const double e = 1.0 / (1.0 + x + 0.48 * x * x + 0.235 * x * x * x);
    const double k = (1.0 + 2.0 / 60.0) * e;  // position = T * (1 - k)
    EXPECT_NEAR(cam->position().x, 10.0 * (1.0 - k), 1e-4);
    EXPECT_NEAR(cam->position().y, 6.0 * (1.0 - k), 1e-4);
    EXPECT_NEAR(cam->position().z, -8.0 * (1.0 - k), 1e-4);
    const double v = 2.0 * (2.0 / 60.0) * e;  // velocity = T * v
    EXPECT_NEAR(follow->velocity.x, 10.0 * v, 1e-4);
    EXPECT_NEAR(follow->velocity.z, -8.0 * v, 1e-4);
}

TEST_F(CameraFollowTest, ApproachesWithoutOvershootAndSettlesOnTheTarget) {
    float last = 1e9f;
    for (int i = 0; i < 600; ++i) {
        tw.step();
        const float d = glm::length(cam->position() - glm::vec3(10, 6, -8));
        EXPECT_LE(d, last + 1e-6f);
        last = d;
    }
    EXPECT_LT(last, 1e-3f);
}

TEST_F(CameraFollowTest, SmoothnessZeroPracticallyReachesTheTargetEachFrame) {
    follow->smoothness = 0.f;
    tw.step();
    EXPECT_LT(glm::length(cam->position() - glm::vec3(10, 6, -8)), 1e-3f);
    target->setPosition({-5, 1, 3});
    tw.step();
    EXPECT_LT(glm::length(cam->position() - glm::vec3(-5, 7, -5)), 1e-3f);
}

TEST_F(CameraFollowTest, AStepThatWouldPassTheTargetStopsOnIt) {
    cam->setPosition({0, 6, -8});
    follow->velocity = {5000, 0, 0};  // far too fast towards the target at x = 10
    tw.step();
    EXPECT_EQ(cam->position(), glm::vec3(10, 6, -8));
    EXPECT_EQ(follow->velocity, glm::vec3(0.f));
}

TEST_F(CameraFollowTest, ALookAtSomethingBoughtShowsItThenFollowsTheTargetAgain) {
    follow->smoothness = 0.f;
    tw.step();
    follow->lookAt({30.f, 0.f, 4.f}, 0.5f);
    tw.step(10);
    EXPECT_TRUE(follow->looking());
    EXPECT_LT(glm::length(cam->position() - glm::vec3(30, 6, -4)), 1e-3f);
    tw.step(30);  // half a second later
    EXPECT_FALSE(follow->looking());
    EXPECT_LT(glm::length(cam->position() - glm::vec3(10, 6, -8)), 1e-3f);
}

// Held inside bounds, the camera stops where the screen's corners reach the level's edges; the
// first frame starts there at once, and a target inside keeps it where it follows.
TEST_F(CameraFollowTest, BoundsHoldTheViewInsideTheLevel) {
    auto& main = cam->addComponent<MainCamera>();
    main.setViewport({540, 960});
    follow->bounds = {-20.f, 20.f, -10.f, 10.f, 5.f};
    target->setPosition({100.f, 0.f, 0.f});  // far outside on the right
    tw.step();
    const Camera c = main.camera();
    for (glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(540, 0), glm::vec2(0, 960), glm::vec2(540, 960)}) {
        const Ray r = c.screenPointToRay(corner);
        float t = r.direction.y < 0.f ? -r.origin.y / r.direction.y : 1e9f;
        if (r.direction.z > 0.f) t = std::min(t, (10.f - r.origin.z) / r.direction.z);
        const glm::vec3 hit = r.origin + t * r.direction;
        EXPECT_LE(hit.x, 20.f + 1e-3f);
        EXPECT_GE(hit.x, -20.f - 1e-3f);
    }
    const float heldX = cam->position().x;
    EXPECT_LT(heldX, 20.f);
    target->setPosition({0.f, 0.f, 0.f});  // in the middle: followed as without bounds
    follow->smoothness = 0.f;
    tw.step(2);
    EXPECT_NEAR(cam->position().x, 0.f, 1e-3f);
}

// The bounds keep the screen corners' directions between calls: the held position is the one
// bounds that never saw another camera give, when the same bounds are asked again after the
// camera's rotation, field of view or screen changed (and back).
TEST(CameraBoundsCache, AChangedCameraIsClampedAsByFreshBounds) {
    const CameraBounds shape{-20.f, 20.f, -10.f, 10.f, 5.f};
    auto camera = [](float pitch, float fov, glm::ivec2 screen) {
        Camera c;
        c.setViewport(screen.x, screen.y);
        c.setFieldOfViewY(fov);
        c.setPitchYaw(pitch, 0.f);
        return c;
    };
    const Camera cameras[] = {
        camera(45.f, 50.f, {540, 960}), camera(45.f, 50.f, {540, 960}), camera(60.f, 50.f, {540, 960}),
        camera(60.f, 70.f, {540, 960}), camera(60.f, 70.f, {1280, 720}), camera(45.f, 50.f, {540, 960}),
    };
    const glm::vec3 goals[] = {{100.f, 6.f, 0.f}, {-100.f, 6.f, 30.f}, {0.f, 9.f, -40.f}};
    const CameraBounds kept = shape;
    for (size_t i = 0; i < std::size(cameras); ++i)
        for (const glm::vec3& goal : goals) {
            const CameraBounds fresh = shape;
            const glm::vec3 a = kept.clamp(cameras[i], goal);
            const glm::vec3 b = fresh.clamp(cameras[i], goal);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "camera " << i;
        }
}

TEST_F(CameraFollowTest, AMissingTargetLeavesTheCameraWhereItIs) {
    tw.step(5);
    const glm::vec3 before = cam->position();
    tw.world().destroyImmediate(*target);
    tw.step(5);
    EXPECT_EQ(cam->position(), before);
}

TEST_F(CameraFollowTest, NeverTurnsTheCamera) {
    const glm::quat rotation = cam->rotation();
    target->setPosition({-20, 3, 40});
    tw.step(30);
    EXPECT_EQ(cam->rotation(), rotation);
}

}  // namespace
}  // namespace sp
