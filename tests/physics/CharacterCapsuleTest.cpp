#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereCollider.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

class CharacterCapsuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A floor whose top is at y = 0, from x = -10 to x = 10.
        solidBox("floor", {0, -0.5f, 0}, {20, 1, 20});
        SceneObject& p = tw.world().createObject("player");
        p.setPosition({0, 0, 0});
        capsule = &p.addComponent<CharacterCapsule>();
        capsule->radius = 0.5f;
        capsule->height = 2.f;
        capsule->center = {0, 1, 0};  // the object's position is at the feet
        tw.world().step(0.02f);       // registers the colliders and builds the grid
    }
    BoxCollider& solidBox(const char* name, glm::vec3 at, glm::vec3 size, bool trigger = false) {
        SceneObject& o = tw.world().createObject(name);
        o.setPosition(at);
        auto& b = o.addComponent<BoxCollider>();
        b.size = size;
        b.isTrigger = trigger;
        return b;
    }
    glm::vec3 pos() const { return capsule->object().position(); }

    test::TestWorld tw;
    PhysicsSystem physics{tw.world()};
    CharacterCapsule* capsule = nullptr;
};

TEST_F(CharacterCapsuleTest, RestsOnTheFloorAndReportsGround) {
    capsule->move({0, -0.01f, 0});
    EXPECT_TRUE(capsule->isGrounded());
    EXPECT_NEAR(pos().y, 0.f, 1e-4f);
    capsule->move({1, -0.001f, 0});
    EXPECT_TRUE(capsule->isGrounded());
    EXPECT_NEAR(pos().x, 1.f, 1e-4f);
    capsule->move({0, 0.5f, 0});  // lifted off: nothing touched
    EXPECT_FALSE(capsule->isGrounded());
}

TEST_F(CharacterCapsuleTest, StopsAtAWallAndSlidesAlongIt) {
    solidBox("wall", {2.5f, 1.5f, 0}, {1, 3, 20});  // its -X face at x = 2
    tw.world().step(0.02f);
    capsule->move({5, 0, 0});
    EXPECT_NEAR(pos().x, 1.5f, 1e-3f);  // radius 0.5 short of the face
    capsule->move({1, 0, 1});           // into the wall at 45 degrees: only the z part remains
    EXPECT_NEAR(pos().x, 1.5f, 1e-3f);
    EXPECT_NEAR(pos().z, 1.f, 1e-3f);
}

TEST_F(CharacterCapsuleTest, ThinWallsAreNotSkippedByLongMoves) {
    solidBox("thin", {3, 1.5f, 0}, {0.1f, 3, 20});
    tw.world().step(0.02f);
    capsule->move({10, 0, 0});
    EXPECT_LT(pos().x, 3.f);
}

TEST_F(CharacterCapsuleTest, TriggersAndOwnCollidersDoNotBlock) {
    solidBox("zone", {2, 1, 0}, {2, 2, 2}, true);
    capsule->object().addComponent<SphereCollider>().radius = 2.f;  // on the same object
    tw.world().step(0.02f);
    capsule->move({4, 0, 0});
    EXPECT_NEAR(pos().x, 4.f, 1e-4f);
}

TEST_F(CharacterCapsuleTest, WalksOffALedgeAndFallsUntilTheGroundBelow) {
    solidBox("lower", {20, -3.5f, 0}, {40, 1, 20});  // a lower floor, top at y = -3
    tw.world().step(0.02f);
    capsule->object().setPosition({9.4f, 0, 0});
    capsule->move({0, -0.001f, 0});
    EXPECT_TRUE(capsule->isGrounded());
    capsule->move({1.2f, -0.001f, 0});  // still touched the floor on the way out
    capsule->move({0.1f, -0.001f, 0});  // the whole foot is past the edge at x = 10
    EXPECT_FALSE(capsule->isGrounded());
    int frames = 0;
    while (!capsule->isGrounded() && frames++ < 100) capsule->move({0, -0.2f, 0});
    EXPECT_TRUE(capsule->isGrounded());
    EXPECT_NEAR(pos().y, -3.f, 1e-3f);
}

TEST_F(CharacterCapsuleTest, SwitchedOffSolidsDoNotBlock) {
    BoxCollider& wall = solidBox("wall", {2.5f, 1.5f, 0}, {1, 3, 20});
    wall.setEnabled(false);
    tw.world().step(0.02f);
    capsule->move({4, 0, 0});
    EXPECT_NEAR(pos().x, 4.f, 1e-4f);
}

TEST_F(CharacterCapsuleTest, ASolidSwitchedOnSinceTheLastStepBlocksAtOnce) {
    BoxCollider& wall = solidBox("wall", {2.5f, 1.5f, 0}, {1, 3, 20});
    wall.setEnabled(false);
    tw.world().step(0.02f);
    wall.setEnabled(true);
    capsule->move({4, 0, 0});
    EXPECT_NEAR(pos().x, 1.5f, 1e-3f);
}

}  // namespace
}  // namespace sp
