/*
 * Spawns cash piles from a template and checks the life of their bills: the jump to four corners,
 * the endless spin, the moment they become collectable, and the removal of a pile whose bills are
 * gone. The fixture builds one template of four bills, and the tests instantiate copies of it and
 * move time on by hand. A pile starts in the first step after its spawn, so the tests step once
 * before they advance over the jump. The physics and tween systems work on the same test world,
 * which must therefore exist before them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/tween/TweenSystem.h"
#include "restaurant/CashBatch.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

constexpr float kVal = 0.6f;
constexpr float kDuration = 0.5f;

/// Counts the "Money" triggers its object enters.
class MoneyCounter : public Component {
  public:
    std::vector<std::string> touched;

  protected:
    void onTriggerEnter(Collider& other) override {
        if (other.object().compareTag("Money")) touched.push_back(other.object().name());
    }
};

class CashBatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The cash-pile template: four bills around the pile's centre, 0.3 up, colliders off.
        SceneObject& t = tw.world().createTemplate("CashPile");
        auto& pile = t.addComponent<CashBatch>();
        pile.val = kVal;
        pile.jumpPower = 1.f;
        pile.duration = kDuration;
        pile.durationRot = 1.f;
        // The order matters: the signs of x and z decide which corner a bill is expected to fly
        // to, and the index is the one the tests use later. Bill 0 starts at -x, +z and lands
        // further out on that side.
        const glm::vec3 starts[4] = {
            {-0.1f, 0.3f, 0.1f}, {0.1f, 0.3f, 0.1f}, {-0.1f, 0.3f, -0.1f}, {0.1f, 0.4f, -0.1f}};
        for (int i = 0; i < 4; ++i) {
            SceneObject& bill = tw.world().createObject("Bill" + std::to_string(i), &t);
            bill.setTag("Money");
            bill.setLocalPosition(starts[i]);
            auto& box = bill.addComponent<BoxCollider>();
            box.size = {0.4f, 0.05f, 0.25f};
            box.isTrigger = true;
            box.setEnabled(false);
            pile.money.push_back(bill.ref());
        }
        pileTemplate = &t;
    }
    // The rotation is the identity, so the pile's axes are the world's. A bill at local y -0.462
    // in a pile spawned at y 0.462 thus lies at world y 0.
    SceneObject& spawnPile(glm::vec3 at) {
        return tw.world().instantiate(*pileTemplate, at, glm::quat(1, 0, 0, 0));
    }
    // Looks the bill up in the pile's own list, so it may only be asked while both the pile and
    // that bill are alive.
    static SceneObject& bill(SceneObject& pile, int i) { return *pile.getComponent<CashBatch>()->money[i]; }

    test::TestWorld tw;
    PhysicsSystem physics{tw.world()};
    TweenSystem tweens{tw.world()};
    SceneObject* pileTemplate = nullptr;
};

TEST_F(CashBatchTest, BillsBurstToTheirFourCornersAtHeightMinus0462) {
    SceneObject& pile = spawnPile({3, 1, 2});
    tw.step();  // started: the jumps begin
    tw.advance(kDuration + 0.05);
    // Each corner is the start moved outwards by val on x and z: bill 0 goes from (-0.1, 0.1) to
    // (-0.7, 0.7). The pile stands away from the origin, which shows that these are local
    // positions.
    const glm::vec3 expected[4] = {{-0.1f - kVal, -0.462f, 0.1f + kVal},
                                   {0.1f + kVal, -0.462f, 0.1f + kVal},
                                   {-0.1f - kVal, -0.462f, -0.1f - kVal},
                                   {0.1f + kVal, -0.462f, -0.1f - kVal}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const glm::vec3 p = bill(pile, i).localPosition();
        EXPECT_NEAR(p.x, expected[i].x, 1e-5f);
        EXPECT_FLOAT_EQ(p.y, -0.462f);  // whatever the start height (bill 3 started higher)
        EXPECT_NEAR(p.z, expected[i].z, 1e-5f);
        EXPECT_TRUE(bill(pile, i).getComponent<BoxCollider>()->enabled());
    }
}

TEST_F(CashBatchTest, BillsAreCollectableOnlyAfterTheirJump) {
    SceneObject& pile = spawnPile({0, 0.462f, 0});  // bills land at world y 0
    SceneObject& player = tw.world().createObject("Player");
    auto& capsule = player.addComponent<CharacterCapsule>();
    capsule.radius = 2.f;  // covers every bill's whole path
    capsule.height = 4.f;
    auto& counter = player.addComponent<MoneyCounter>();
    tw.step();
    // With the first step this is about 0.42 s into a jump of 0.5 s; the 0.2 s added below carry
    // the bills past their landing.
    tw.advance(kDuration * 0.8);
    EXPECT_TRUE(counter.touched.empty());
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(bill(pile, i).getComponent<BoxCollider>()->enabled());
    tw.advance(kDuration * 0.4);
    EXPECT_EQ(counter.touched.size(), 4u);
}

TEST_F(CashBatchTest, BillsSpinForever) {
    SceneObject& pile = spawnPile({0, 0, 0});
    tw.step();
    tw.advance(10.0);
    for (int i = 0; i < 4; ++i) {
        SceneObject& b = bill(pile, i);
        EXPECT_EQ(tweens.countOf(b), 1);  // the spin; the jump has ended
        const glm::quat before = b.rotation();
        tw.step(3);
        // Two unit quaternions describe the same rotation when the absolute value of their dot
        // product is 1, so a smaller value proves the bill turned during the three frames.
        EXPECT_LT(std::abs(glm::dot(before, b.rotation())), 0.99999f);
    }
}

TEST_F(CashBatchTest, SpinOfBillZeroTurnsFullyAboutXAndY) {
    SceneObject& pile = spawnPile({0, 0, 0});
    tw.step();  // started, and the spin has run one frame
    // durationRot 1: one spin lasts 0.5 s, linear, counting every degree from (0, 0, 0).
    tw.world().step(0.125f - 1.f / 60.f);  // a quarter of a spin in all
    // 0.125 s of a 0.5 s spin is a quarter, and a quarter of 360 degrees is 90 on both axes.
    const glm::quat expected = quatFromEuler({90, 90, 0});
    EXPECT_NEAR(std::abs(glm::dot(bill(pile, 0).rotation(), expected)), 1.f, 1e-3f);
}

TEST_F(CashBatchTest, PileIsRemovedInTheFirstFrameAfterItsLastBill) {
    SceneObject& pile = spawnPile({0, 0, 0});
    // Unlike the plain reference, this can still be asked once the pile is destroyed.
    Ref<SceneObject> pileRef(pile);
    tw.step();
    tw.advance(1.0);
    std::vector<Ref<SceneObject>> bills;
    for (int i = 0; i < 4; ++i) bills.push_back(bill(pile, i).ref());
    for (int i = 0; i < 3; ++i) {
        tw.world().destroy(*bills[i]);
        tw.step(2);
        EXPECT_TRUE(pileRef.alive());
    }
    tw.world().destroy(*bills[3]);
    tw.step();  // the last bill is gone at the end of this frame
    EXPECT_TRUE(pileRef.alive());
    tw.step();  // the first frame after it: the pile sees no children and goes
    EXPECT_FALSE(pileRef.alive());
}

TEST_F(CashBatchTest, APileLeftAloneStaysAndTwoPilesAreIndependent) {
    SceneObject& a = spawnPile({0, 0, 0});
    SceneObject& b = spawnPile({0, 0, 0});
    Ref<SceneObject> aRef(a), bRef(b);
    tw.step();
    tw.advance(1.0);
    // Destruction waits for the end of the frame, so the list of pile a can still be read
    // throughout the loop.
    for (int i = 0; i < 4; ++i) tw.world().destroy(bill(a, i));
    tw.step(2);
    EXPECT_FALSE(aRef.alive());
    ASSERT_TRUE(bRef.alive());
    EXPECT_EQ(b.childCount(), 4);
    tw.advance(20.0);
    EXPECT_TRUE(bRef.alive());
}

TEST_F(CashBatchTest, ABadBillIndexIsAnErrorLineNotACrash) {
    SceneObject& pile = spawnPile({0, 0, 0});
    tw.step();
    pile.getComponent<CashBatch>()->JumpAndRotate(7, glm::vec3(0.f), glm::vec3(0.f));
    EXPECT_TRUE(tw.log().contains("CashBatch: no bill at index 7"));
}

}  // namespace
}  // namespace sp
