// A cook left standing at a food counter for a long stretch of play (half an hour with
// SUNPETAL_PARKED_MINUTES=30), on the shipped restaurant with
// everything bought: the refills appear around the cook but are not taken by it, the stack never
// passes the carrying limit, dishes do not pile up, and hired waiters serve as many customers
// as when the cook stands out of the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/GameSession.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/PrefStore.h"
#include "restaurant/Food.h"
#include "restaurant/FoodSpawner.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/RunStats.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

/// Minutes of play per case; SUNPETAL_PARKED_MINUTES sets another (the half-hour measurement).
double minutes() {
    const char* v = std::getenv("SUNPETAL_PARKED_MINUTES");
    const double m = v ? std::atof(v) : 0.0;
    return m >= 2.0 ? m : 4.0;
}
/// Out of everybody's way: the front left corner of the dining room.
const glm::vec3 kAway{-5.5f, 0.f, -5.f};

enum class Cook { Away, Parked, Pacing };

struct Case {
    Cook cook;
    int counter;  ///< where the cook stands (Parked, Pacing)
    int waiters;
};

struct Outcome {
    int64_t served = 0;
    size_t maxStack = 0;
    size_t mostDishes = 0;  ///< dishes in the scene at any moment: on counters, carried, on tables
    bool labelShownWhenFull = true;
    double firstMinuteMs = 0.0;  ///< mean wall time of a frame in the second minute (printed only)
    double lastMinuteMs = 0.0;   ///< ... in the last minute
};

Outcome play(const Case& c, uint64_t seed) {
    Log::setEcho(false);
    const std::filesystem::path dir = test::makeTempDir();
    const std::string save = (dir / "prefs.db").string();
    {
        PrefStore store(save);
        for (int srNo = 1; srNo <= 5; ++srNo) store.setString(std::to_string(srNo) + "Unlocked", "True");
        store.setInt("9WaitersCount", c.waiters);
        store.setString("DragWindow", "shown");
    }
    Outcome out;
    {
        GameSession::Setup setup;
        setup.savePath = save;
        setup.seed = seed;
        GameSession session(setup);
        session.step(1.f / 60.f);
        World& w = session.world();
        PlayerManager* pm = w.findFirst<PlayerManager>();
        FoodSpawner* station = w.findFirst<FoodSpawner>();
        EXPECT_TRUE(pm && station);
        if (!pm || !station) return out;
        SceneObject& cook = pm->object();
        const glm::vec3 counter = station->foodTakingPoint[static_cast<size_t>(c.counter)].get()->position();
        cook.setPosition(c.cook == Cook::Away ? kAway : counter);
        bool out_ = false;
        const double end = minutes() * 60.0;
        for (double t = 0.5; t <= end; t += 0.5) {
            const auto before = std::chrono::steady_clock::now();
            session.runFor(t);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
            if (t > 60.0 && t <= 120.0) out.firstMinuteMs += ms / (60.0 * 60.0);
            if (t > end - 60.0) out.lastMinuteMs += ms / (60.0 * 60.0);
            if (c.cook == Cook::Pacing && static_cast<int>(t * 2.0) % 4 == 0) {
                // Two metres back from the counter and in again, every two seconds.
                out_ = !out_;
                cook.setPosition(out_ ? counter - glm::vec3(0.f, 0.f, 2.f) : counter);
            }
            out.maxStack = std::max(out.maxStack, pm->collectedFood.size());
            if (pm->IsFull() && pm->maxLabel && !pm->maxLabel.get()->activeSelf() && t > 1.0)
                out.labelShownWhenFull = false;
            out.mostDishes = std::max(out.mostDishes, w.findAll<Food>().size());
        }
        out.served = RunStats::get().customersServed;
    }
    std::filesystem::remove_all(dir);
    return out;
}

class ParkedCook : public ::testing::TestWithParam<int> {};

TEST_P(ParkedCook, StaysWithinTheLimitDishesDoNotPileUpAndTheWaitersServeAsWhenTheCookIsAway) {
    const int waiters = GetParam();
    const Outcome away = waiters > 0 ? play({Cook::Away, 0, waiters}, 3) : Outcome{};
    const Case cases[] = {{Cook::Parked, 0, waiters}, {Cook::Parked, 1, waiters}, {Cook::Parked, 2, waiters},
                          {Cook::Pacing, 1, waiters}};
    for (const Case& c : cases) {
        const char* how = c.cook == Cook::Parked ? "parked" : "pacing";
        SCOPED_TRACE(std::string(how) + " at counter " + std::to_string(c.counter));
        const Outcome o = play(c, 3);
        if (c.cook == Cook::Parked) {
            EXPECT_EQ(o.maxStack, 1u) << "only the dish it walked into";
        } else {
            EXPECT_EQ(o.maxStack, 5u) << "every walk-in takes one, up to the limit";
            EXPECT_TRUE(o.labelShownWhenFull);
        }
        // Three on the counters, the cook's, one per waiter and at most two per table (a second
        // dish that landed before the first was eaten).
        EXPECT_LE(o.mostDishes, static_cast<size_t>(3 + 5 + waiters + 2 * 8)) << "dishes do not pile up";
        if (waiters == 0) {
            EXPECT_EQ(o.served, 0) << "nobody serves";
        } else {
            // A parked cook takes nothing from the waiters: within 5% of the customers served with
            // the cook out of the way (one seed). A pacing one takes its five dishes first, which
            // shows over a few minutes (within 20%; 544 against 547 over half an hour).
            const int64_t share = c.cook == Cook::Parked ? 95 : 80;
            EXPECT_GE(o.served * 100, away.served * share) << o.served << " against " << away.served;
        }
        std::printf("[ parked ] %.0f min, %d waiters, %s at counter %d: served %lld (cook away %lld), stack at most %zu, "
                    "dishes in the scene at most %zu; frame %.3f ms in minute 2, %.3f ms in the last (cook away %.3f, %.3f)\n",
                    minutes(), waiters, how, c.counter, static_cast<long long>(o.served),
                    static_cast<long long>(away.served), o.maxStack, o.mostDishes, o.firstMinuteMs, o.lastMinuteMs,
                    away.firstMinuteMs, away.lastMinuteMs);
    }
}

INSTANTIATE_TEST_SUITE_P(Waiters, ParkedCook, ::testing::Values(0, 5));

}  // namespace
}  // namespace sp
