#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/GameSession.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/MeshRenderer.h"
#include "restaurant/CashBatch.h"
#include "restaurant/CashStack.h"
#include "restaurant/GameManager.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/RunStats.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

constexpr float kFrame = 1.f / 60.f;
const glm::vec3 kAside{-5.5f, 0.f, -6.f};  // in the dining room, out of reach of every table

// The shipped restaurant, everything bought, five waiters serving on their own for an hour while
// the player stands aside: the guests' bills pile up at the chairs. Then the player walks over
// the biggest stack and collects every bill in it, 2 each.
TEST(CashStack, AfterAnHourAloneThePlayerWalksOverTheBiggestPileAndCollectsEveryBill) {
    Log::setEcho(false);
    const std::filesystem::path dir = test::makeTempDir();
    const std::string save = (dir / "prefs.db").string();
    {
        PrefStore seed(save);
        for (int n = 1; n <= 8; ++n) seed.setString(std::to_string(n) + "Unlocked", "True");
        seed.setInt("9WaitersCount", 5);
    }
    {
        GameSession::Setup setup;
        setup.savePath = save;
        setup.seed = 4;
        GameSession session(setup);
        World& w = session.world();
        session.step(kFrame);
        SceneObject& player = w.findFirst<PlayerManager>()->object();
        player.setPosition(kAside);
        session.runFor(3600.0);

        // Put away: the bills of the hour are no objects, colliders or tweens any more.
        size_t putAway = 0, lying = 0;
        CashStack* biggest = nullptr;
        for (CashStack* s : w.findAll<CashStack>()) {
            putAway += s->putAwayCount();
            lying += s->lyingCount();
            if (!biggest || s->billCount() > biggest->billCount()) biggest = s;
            // Drawn as one mesh: no bill put away has a renderer of its own.
            if (s->putAwayCount() > 0) {
                ASSERT_NE(s->batch(), nullptr);
                EXPECT_EQ(s->batch()->getComponentsInChildren<MeshRenderer>().size(), 1u);
                EXPECT_LE(s->object().getComponentsInChildren<MeshRenderer>().size(), 1u + s->lyingCount());
            }
        }
        ASSERT_NE(biggest, nullptr);
        EXPECT_GT(putAway, 1500u) << "an hour of guests leaves thousands of bills";
        EXPECT_LT(lying, 200u);
        EXPECT_LT(w.objectCount(), 2500u);
        EXPECT_LT(w.system<PhysicsSystem>()->colliderCount(), 400u);
        const size_t inStack = biggest->billCount();
        ASSERT_GT(inStack, 200u);

        // The player walks over it, back and forth, a small step a frame.
        GameManager& gm = *w.findFirst<GameManager>();
        const int moneyBefore = gm.collectedMoney;
        const int64_t collectedBefore = RunStats::get().billsCollected;
        const Ref<CashStack> stack(*biggest);
        const glm::vec3 at = biggest->object().position();
        for (float dz = -0.6f; dz <= 0.61f; dz += 0.3f)
            for (float dx = -1.2f; dx <= 1.21f; dx += 0.1f) {
                player.setPosition({at.x + dx, 0.f, at.z + dz});
                session.step(kFrame);
            }
        player.setPosition(kAside);
        session.runFor(w.time().time + 5.0);  // every bill and picture arrives

        EXPECT_TRUE(!stack.alive() || stack->billCount() == 0) << "bills left: " << stack->billCount();
        const int64_t collected = RunStats::get().billsCollected - collectedBefore;
        EXPECT_GE(collected, static_cast<int64_t>(inStack));
        EXPECT_EQ(gm.collectedMoney - moneyBefore, 2 * collected);
        EXPECT_EQ(session.store().getInt("MoneyAmount"), gm.collectedMoney);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sp
