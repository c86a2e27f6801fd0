#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/AnimationParams.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/ui/UiImageElement.h"
#include "restaurant/Joystick.h"
#include "restaurant/PlayerController.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

constexpr float kSpeed = 6.f;
constexpr float kGravity = 20.f;

class PlayerControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        World& w = tw.world();
        floor("Floor", {0, -0.5f, 0}, {20, 1, 20});  // top at y = 0, edges at x, z = +-10
        SceneObject& canvas = w.createObject("Canvas");
        SceneObject& baseObj = w.createObject("Base", &canvas);
        SceneObject& knobObj = w.createObject("Knob", &baseObj);
        auto& base = baseObj.addComponent<UiImageElement>();
        base.size = {100, 100};
        auto& knob = knobObj.addComponent<UiImageElement>();
        stick = &canvas.addComponent<Joystick>();
        stick->center = &base;
        stick->knob = &knob;
        stick->range = 0.5f;

        player = &w.createObject("Player");
        player->setTag("Player");
        capsule = &player->addComponent<CharacterCapsule>();
        capsule->radius = 0.4f;
        capsule->height = 1.8f;
        capsule->center = {0, 0.9f, 0};
        anim = &player->addComponent<AnimationParams>();
        pc = &player->addComponent<PlayerController>();
        pc->joystick = stick;
        pc->controller = capsule;
        pc->anim = anim;
        pc->speed = kSpeed;
        pc->gravity = kGravity;
        tw.step(3);  // lands on the floor
        ASSERT_TRUE(capsule->isGrounded());
    }
    BoxCollider& floor(const char* name, glm::vec3 at, glm::vec3 size) {
        SceneObject& o = tw.world().createObject(name);
        o.setPosition(at);
        auto& b = o.addComponent<BoxCollider>();
        b.size = size;
        return b;
    }
    glm::vec3 pos() const { return player->position(); }

    test::TestWorld tw;
    PhysicsSystem physics{tw.world()};
    Joystick* stick = nullptr;
    SceneObject* player = nullptr;
    CharacterCapsule* capsule = nullptr;
    AnimationParams* anim = nullptr;
    PlayerController* pc = nullptr;
};

TEST_F(PlayerControllerTest, AnyPushWalksAtFullSpeed) {
    for (float drag : {2.f, 200.f}) {
        SCOPED_TRACE(drag);
        player->setPosition({0, 0, 0});
        tw.pointerDown({270, 300});
        tw.step();
        tw.pointerMove({270 + drag, 300});
        tw.step();  // the direction is set; the character may use it from this frame or the next
        const glm::vec3 start = pos();
        tw.step(60);
        EXPECT_NEAR(pos().x - start.x, kSpeed, 0.02f);  // 60 frames of 1/60 s
        EXPECT_NEAR(pos().z, 0.f, 1e-3f);
        tw.pointerUp({270 + drag, 300});
        tw.step();
    }
}

TEST_F(PlayerControllerTest, TurnsOnlyWhileTheDirectionIsNotZero) {
    stick->direction = {0.f, 1.f};  // screen up: world +Z
    tw.step(10);
    EXPECT_NEAR(player->forward().z, 1.f, 1e-5f);
    stick->direction = {1.f, 0.f};  // screen right: world +X
    tw.step(2);
    EXPECT_NEAR(player->forward().x, 1.f, 1e-5f);
    stick->direction = {0.f, 0.f};
    tw.step(1);
    const glm::vec3 stopped = pos();
    tw.step(10);
    EXPECT_NEAR(player->forward().x, 1.f, 1e-5f);  // keeps facing its last walking direction
    EXPECT_NEAR(pos().x, stopped.x, 1e-4f);        // and stands still at once
    EXPECT_NEAR(pc->moveDirection.x, 0.f, 0.f);
}

TEST_F(PlayerControllerTest, OnTheGroundTheVerticalSpeedRestartsEveryFrame) {
    stick->direction = {1.f, 0.f};
    tw.step(30);
    EXPECT_TRUE(capsule->isGrounded());
    EXPECT_NEAR(pc->moveDirection.y, -kGravity / 60.f, 1e-4f);
    EXPECT_NEAR(pos().y, 0.f, 1e-3f);
}

TEST_F(PlayerControllerTest, InTheAirNoSteeringAndTheFallGetsFaster) {
    player->setPosition({0, 30, 0});
    tw.step();  // the move of this frame touches nothing: in the air from now on
    ASSERT_FALSE(capsule->isGrounded());
    stick->direction = {1.f, 0.f};
    tw.step();
    EXPECT_NEAR(pc->moveDirection.x, 0.f, 0.f);  // left the ground standing: no steering in the air
    const float y0 = pos().y;
    tw.step(10);
    const float y1 = pos().y;
    tw.step(10);
    const float y2 = pos().y;
    EXPECT_GT(y0 - y1, 0.f);
    EXPECT_GT(y1 - y2, y0 - y1);                                       // each stretch falls further
    EXPECT_NEAR(pc->moveDirection.y, -kGravity * 22.f / 60.f, 1e-3f);  // 22 frames off the ground
    EXPECT_NEAR(pos().x, 0.f, 1e-5f);
    EXPECT_TRUE(anim->getBool("Run"));  // the run flag follows the joystick in the air too
}

TEST_F(PlayerControllerTest, WalkingOffALedgeKeepsTheHorizontalVelocityUntilLanding) {
    floor("Lower", {25, -5.5f, 0}, {30, 1, 20});  // top at y = -5, from x = 10 to 40
    player->setPosition({8, 0, 0});
    stick->direction = {1.f, 0.f};
    int frames = 0;
    while (capsule->isGrounded() && frames++ < 120) tw.step();
    ASSERT_FALSE(capsule->isGrounded());
    stick->direction = {0.f, 1.f};  // steering in the air has no effect
    const float x0 = pos().x;
    tw.step(10);
    EXPECT_NEAR(pos().x - x0, kSpeed * 10.f / 60.f, 1e-3f);
    EXPECT_NEAR(pos().z, 0.f, 1e-5f);
    EXPECT_NEAR(pc->moveDirection.x, kSpeed, 0.f);
    EXPECT_NEAR(player->forward().x, 1.f, 1e-5f);
    frames = 0;
    while (!capsule->isGrounded() && frames++ < 200) tw.step();
    EXPECT_TRUE(capsule->isGrounded());
    EXPECT_NEAR(pos().y, -5.f, 1e-3f);
    tw.step(2);  // on the ground again it steers: now along +Z
    EXPECT_NEAR(player->forward().z, 1.f, 1e-5f);
}

TEST_F(PlayerControllerTest, SidePosMovesTwoAndAHalfAlongXUnlessAWallStopsIt) {
    player->setPosition({0, 0, 0});
    pc->SidePos();
    EXPECT_NEAR(pos().x, 2.5f, 1e-4f);

    floor("Wall", {4.f, 1.5f, 0}, {1, 3, 20});  // -X face at x = 3.5
    tw.step();
    player->setPosition({2.f, 0, 0});
    pc->SidePos();
    EXPECT_LT(pos().x - 2.f, 2.5f);
    EXPECT_NEAR(pos().x, 3.5f - capsule->radius, 1e-3f);

    player->setPosition({3.09f, 0, 0});  // against the wall already: it does not move at all
    pc->SidePos();
    EXPECT_NEAR(pos().x, 3.1f, 1e-2f);
}

TEST_F(PlayerControllerTest, RunFollowsTheJoystick) {
    EXPECT_FALSE(anim->getBool("Run"));
    tw.pointerDown({100, 100});
    tw.step();
    tw.step();  // held still: direction zero
    EXPECT_FALSE(anim->getBool("Run"));
    tw.pointerMove({100, 140});
    tw.step(2);
    EXPECT_TRUE(anim->getBool("Run"));
    EXPECT_GT(pos().z, 0.f);
    tw.pointerUp({100, 140});
    tw.step(2);
    EXPECT_FALSE(anim->getBool("Run"));
}

}  // namespace
}  // namespace sp
