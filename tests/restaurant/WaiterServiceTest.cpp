/*
 * Plays the shipped restaurant from a prepared save and checks that two hired waiters can run the
 * service without the player. The save is written first and closed, then a GameSession opens it,
 * the hires go through the button's own callback, and five minutes of play are simulated. Results
 * are read from the world, the session's store and the RunStats counters. The whole case is
 * repeated for several random seeds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/GameSession.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/UiButtonElement.h"
#include "restaurant/GameManager.h"
#include "restaurant/RunStats.h"
#include "restaurant/Waiter.h"
#include "restaurant/WaiterSpawner.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

constexpr float kFrame = 1.f / 60.f;

GameSession::Setup setup(const std::string& save, uint64_t seed) {
    GameSession::Setup s;
    s.savePath = save;
    s.seed = seed;
    return s;
}

// The shipped restaurant with the waiter station bought in an earlier run (buy point 3) and money
// to spend; two waiters are hired through the hire button. The player never moves: every dish
// served is served by the waiters, walking the real navigation surface.
class WaiterService : public ::testing::TestWithParam<uint64_t> {};

TEST_P(WaiterService, TwoHiredWaitersAloneServeTenCustomersWithinFiveMinutes) {
    Log::setEcho(false);
    const std::filesystem::path dir = test::makeTempDir();
    const std::string save = (dir / "prefs.db").string();
    {
        // The inner scope closes this store before the session opens the same file.
        PrefStore seed(save);
        seed.setInt("MoneyAmount", 1000);
        seed.setString("3Unlocked", "True");
    }

    {
        // The session lives in its own block so that it is gone before the directory holding its
        // save is removed.
        GameSession session(setup(save, GetParam()));
        session.step(kFrame);
        WaiterSpawner* station = session.world().findFirst<WaiterSpawner>();
        ASSERT_NE(station, nullptr) << "the station bought earlier is shown at start";
        SceneObject* player = session.world().findObject("Player");
        ASSERT_NE(player, nullptr);

        UiButtonElement* button = station->buyButton.get();
        ASSERT_NE(button, nullptr);
        for (int hire = 0; hire < 2; ++hire) {
            station->CheckButtonActive();  // what entering the station does
            ASSERT_TRUE(button->interactable);
            ASSERT_TRUE(button->onClick);
            button->onClick();
            session.step(kFrame);
        }
        EXPECT_EQ(session.world().findAll<Waiter>().size(), 2u);
        // The first hire costs 50 and the second 100, which leaves 850. The stored price is then
        // 150, the cost of a third.
        EXPECT_EQ(session.world().findFirst<GameManager>()->collectedMoney, 1000 - 50 - 100);
        EXPECT_EQ(session.store().getInt("9WaitersCount"), 2);
        EXPECT_EQ(session.store().getInt("9WaiterSpawnerBuyAmount"), 150);

        const glm::vec3 playerAt = player->position();
        session.runFor(300.0);
        const RunStats& stats = RunStats::get();
        EXPECT_GE(stats.dishesServedWaiters, 10);
        EXPECT_GE(stats.customersServed, 10);
        EXPECT_EQ(stats.dishesServedPlayer, 0);
        EXPECT_LT(glm::distance(player->position(), playerAt), 0.05f) << "the player stood still";
        EXPECT_EQ(session.world().findAll<Waiter>().size(), 2u);
    }
    std::filesystem::remove_all(dir);
}

// The seed reaches the session through GetParam(), so the targets must hold for all four runs and
// not just for one lucky sequence.
INSTANTIATE_TEST_SUITE_P(Seeds, WaiterService, ::testing::Values(1u, 2u, 5u, 7u));

}  // namespace
}  // namespace sp
