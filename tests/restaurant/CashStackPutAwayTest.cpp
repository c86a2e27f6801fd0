/*
 * Follows bills that nobody collects: once landed they lie in a stack shared by their spot, after
 * a wait the stack puts them away and draws them as one mesh, and a player's touch brings them
 * back to be collected. The fixture makes a template pile whose bills land after 0.3 s and are put
 * away about 2 s later, and the tests advance time past these moments before they look. The number
 * of collected bills comes from the global run statistics, so every test starts by resetting them.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/TweenSystem.h"
#include "restaurant/CashBatch.h"
#include "restaurant/CashStack.h"
#include "restaurant/ContactKinds.h"
#include "restaurant/GoalChooser.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/RunStats.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

// Much longer than the 0.3 s jump, so a look at 0.5 s finds the bills landed but still lying,
// while a further 2.2 s finds them put away.
constexpr float kPutAwayAfter = 2.f;

class CashStackPutAwayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The statistics are shared by the whole process. Without the reset, bills collected by an
        // earlier test would be added to the exact counts checked here.
        RunStats::get().reset();
        // A cash-pile template whose bills join their spot's stack once landed.
        SceneObject& t = tw.world().createTemplate("CashPile");
        auto& pile = t.addComponent<CashBatch>();
        pile.val = 0.3f;
        pile.jumpPower = 0.5f;
        pile.duration = 0.3f;
        pile.durationRot = 1.f;
        pile.stackAfter = kPutAwayAfter;
        // With val 0.3 the bills land 0.3 further out on both axes, so bill 0 ends at (-0.42,
        // 0.42). The four landing places are 0.84 apart, and the collecting test relies on these
        // positions.
        const glm::vec2 corners[4] = {{-0.12f, 0.12f}, {0.12f, 0.12f}, {-0.12f, -0.12f}, {0.12f, -0.12f}};
        for (int i = 0; i < 4; ++i) {
            SceneObject& bill = tw.world().createObject("Bill" + std::to_string(i), &t);
            bill.setTag("Money");
            bill.setLocalPosition({corners[i].x, 0.1f, corners[i].y});
            auto& box = bill.addComponent<BoxCollider>();
            box.size = {0.5f, 0.6f, 0.3f};
            box.isTrigger = true;
            box.setEnabled(false);
            // The visible note is a child with its own scale, so flattening it leaves the bill's
            // collider at its full size.
            SceneObject& note = tw.world().createObject("Note", &bill);
            note.setLocalScale({0.5f, 0.05f, 0.28f});
            note.addComponent<MeshRenderer>(BuiltinMeshes::cube(), Material{});
            pile.money.push_back(bill.ref());
        }
        pileTemplate = &t;
    }
    void spawnPile(glm::vec3 at) { tw.world().instantiate(*pileTemplate, at, glm::quat(1, 0, 0, 0)); }
    // Returns null when no stack lies within 0.1 of the point, which is the case before the first
    // bills land there and after an emptied stack has gone. Callers check for null before they use
    // the result.
    CashStack* stackNear(glm::vec3 at) {
        for (CashStack* s : tw.world().findAll<CashStack>())
            if (glm::distance(s->object().position(), at) < 0.1f) return s;
        return nullptr;
    }
    SceneObject& player(glm::vec3 at) {
        SceneObject& p = tw.world().createObject("Player");
        p.setTag("Player");
        p.setPosition(at);
        auto& capsule = p.addComponent<CharacterCapsule>();
        // Thin enough to stand at one landing place without reaching the next one, 0.84 away.
        capsule.radius = 0.15f;
        capsule.height = 1.f;
        capsule.center = {0.f, 0.5f, 0.f};
        setContactKind(capsule, ContactKind::Player);  // as the scene makes the player
        p.addComponent<PlayerManager>().cashCollectAnimDuration = 0.1f;
        return p;
    }

    test::TestWorld tw;
    PhysicsSystem physics{tw.world()};
    TweenSystem tweens{tw.world()};
    SceneObject* pileTemplate = nullptr;
};

TEST_F(CashStackPutAwayTest, UncollectedBillsArePutAwayAndCostNoObjectColliderOrTween) {
    // Three piles on one spot share a single stack of 3 x 4 = 12 bills, while the fourth, 6 units
    // away, gets its own with 4. The spawn height of 0.462 cancels the drop of the jump, so the
    // bills land at y 0.
    for (int i = 0; i < 3; ++i) spawnPile({0.f, 0.462f, 0.f});
    spawnPile({6.f, 0.462f, 0.f});
    tw.step();
    tw.advance(0.5);
    ASSERT_NE(stackNear({0.f, 0.462f, 0.f}), nullptr);
    EXPECT_EQ(stackNear({0.f, 0.462f, 0.f})->lyingCount(), 12u) << "landed bills lie on as before";
    EXPECT_EQ(tw.world().findAll<CashBatch>().size(), 4u);

    tw.advance(kPutAwayAfter + 0.2);
    CashStack* a = stackNear({0.f, 0.462f, 0.f});
    CashStack* b = stackNear({6.f, 0.462f, 0.f});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->putAwayCount(), 12u);
    EXPECT_EQ(b->putAwayCount(), 4u);
    EXPECT_EQ(a->lyingCount(), 0u);
    EXPECT_TRUE(tw.world().findAll<CashBatch>().empty()) << "the emptied piles removed themselves";
    EXPECT_EQ(physics.colliderCount(), 2u) << "only the two stacks' zones";
    for (CashStack* s : {a, b}) {
        EXPECT_EQ(s->drawnHeaps(), 4);  // four places, one heap each
        ASSERT_NE(s->batch(), nullptr);
        EXPECT_EQ(s->object().getComponentsInChildren<MeshRenderer>().size(), 1u) << "one mesh, one draw";
        EXPECT_EQ(tweens.countOf(*s->batch()), 0);
    }
    tw.advance(30.0);  // nobody comes: nothing changes
    EXPECT_EQ(a->putAwayCount(), 12u);
}

// The heaps' mesh is only seen: a world that shows nothing puts bills away without making it,
// and makes it whole once its visuals are wanted again.
TEST_F(CashStackPutAwayTest, TheHeapsMeshIsMadeOnlyWhileVisualsAreWanted) {
    // Gives an empty list when the batch object, its renderer or the mesh is absent, so the test
    // checks the batch object separately to tell these cases apart.
    auto heapMesh = [](const CashStack& s) {
        const auto* r = s.batch() ? s.batch()->getComponent<MeshRenderer>() : nullptr;
        const auto mesh = r ? r->drawnMesh() : nullptr;
        return mesh ? mesh->positions() : std::vector<glm::vec3>{};
    };
    spawnPile({0.f, 0.462f, 0.f});
    spawnPile({0.f, 0.462f, 0.f});
    tw.step();
    // Switched off while the bills are still jumping, before any of them is put away, so no mesh
    // can have been made earlier.
    tw.world().setVisualsWanted(false);
    tw.advance(kPutAwayAfter + 0.8);
    CashStack* s = stackNear({0.f, 0.462f, 0.f});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->putAwayCount(), 8u);
    ASSERT_NE(s->batch(), nullptr) << "the heaps' object is made all the same";
    EXPECT_TRUE(heapMesh(*s).empty());

    tw.world().setVisualsWanted(true);
    tw.step();
    const std::vector<glm::vec3> late = heapMesh(*s);
    EXPECT_FALSE(late.empty());

    // Every put-away bill drawn: one note (the cube's 24 corners) each.
    EXPECT_EQ(late.size(), s->putAwayCount() * 24u);
}

// What the stack keeps of its put-away bills' places follows the stack when it is moved, turned
// or scaled, and the bound it gives never exceeds the distance to its nearest bill.
TEST_F(CashStackPutAwayTest, TheNearestPutAwayBillFollowsTheStackAndItsBoundHolds) {
    spawnPile({0.f, 0.462f, 0.f});
    spawnPile({0.f, 0.462f, 0.f});
    tw.step();
    tw.advance(kPutAwayAfter + 0.8);
    CashStack* s = stackNear({0.f, 0.462f, 0.f});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->putAwayCount(), 8u);
    // The points lie at the middle of the stack, off to one side, among the bills and far away, so
    // the bound is tried from inside as well as outside.
    const glm::vec3 froms[] = {{0.f, 0.f, 0.f}, {3.f, 0.f, -1.f}, {-0.2f, 0.f, 0.1f}, {40.f, 0.f, 25.f}};
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        for (const glm::vec3& from : froms) {
            const glm::vec3 at = s->nearestPutAway(from);
            // The bound may be too small but not too large: a stack passed over because of too
            // large a bound could hold a nearer bill.
            EXPECT_LE(s->putAwayNoNearerThan(from), flatDistance(from, at));
        }
    };
    check("as put away");
    const glm::vec3 before = s->nearestPutAway({3.f, 0.f, -1.f});
    s->object().setPosition(s->object().position() + glm::vec3(2.f, 0.f, 0.f));
    // The asking point moves by the same 2 units as the stack, from x 3 to x 5, so the same bill
    // stays nearest and the answer shifts by exactly 2 on x.
    const glm::vec3 moved = s->nearestPutAway({5.f, 0.f, -1.f});
    EXPECT_NEAR(moved.x, before.x + 2.f, 1e-4f);
    EXPECT_NEAR(moved.z, before.z, 1e-4f);
    check("moved");
    s->object().setEulerAngles({0.f, 90.f, 0.f});
    check("turned");
    s->object().setLocalScale({3.f, 1.f, 3.f});
    check("scaled");
    EXPECT_GT(glm::length(s->nearestPutAway({40.f, 0.f, 25.f}) - s->object().position()), 0.1f)
        << "bills spread three times as far";
}

TEST_F(CashStackPutAwayTest, APlayerTouchingPutAwayBillsBringsBackAndCollectsJustThose) {
    for (int i = 0; i < 3; ++i) spawnPile({0.f, 0.462f, 0.f});
    tw.step();
    tw.advance(kPutAwayAfter + 1.0);
    CashStack* stack = stackNear({0.f, 0.462f, 0.f});
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->putAwayCount(), 12u);

    // Bill 0 of every pile lies at (-0.42, 0.42): a thin player standing there touches just those.
    SceneObject& p = player({-0.42f, 0.f, 0.42f});
    tw.advance(1.0);
    // One bill 0 from each of the three piles makes 3 collected. That leaves 12 - 3 = 9 put away,
    // and one of the four places is empty, so three heaps are still drawn.
    EXPECT_EQ(RunStats::get().billsCollected, 3);
    EXPECT_EQ(stack->putAwayCount(), 9u);
    EXPECT_EQ(stack->drawnHeaps(), 3);

    // Standing still wakes nothing more; walking over the rest collects every one.
    tw.advance(kPutAwayAfter + 1.0);
    EXPECT_EQ(stack->putAwayCount(), 9u);
    // The three remaining corners hold three bills each, which brings the total from 3 to 12. The
    // player stops for half a second at each, and the second after the loop lets the last
    // collections finish.
    for (glm::vec3 at : {glm::vec3(0.42f, 0.f, 0.42f), glm::vec3(-0.42f, 0.f, -0.42f), glm::vec3(0.42f, 0.f, -0.42f)}) {
        p.setPosition(at);
        tw.advance(0.5);
    }
    tw.advance(1.0);
    EXPECT_EQ(RunStats::get().billsCollected, 12);
    tw.step(2);
    EXPECT_TRUE(tw.world().findAll<CashStack>().empty()) << "the emptied stack removed itself";
}

}  // namespace
}  // namespace sp
