// The hours-of-play economy on the shipped restaurant: what the staff earn while the player is
// away, the upgrades and their effects, the large prices paid in parts, and saves from before
// all of it.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/core/Log.h"
#include "engine/nav/NavAgent.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/UiTextElement.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/GameManager.h"
#include "restaurant/OfflineEarnings.h"
#include "restaurant/PlayerController.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"
#include "restaurant/UpgradePad.h"
#include "restaurant/Upgrades.h"
#include "restaurant/Waiter.h"
#include "restaurant/WaiterSpawner.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int64_t kNow = 1'800'000'000;  // the injected wall clock

using Levels = std::array<int, kUpgradeKinds>;
// Leaves every other kind at level 0, so a case shows the effect of one upgrade alone.
Levels levelsWith(UpgradeKind kind, int level) {
    Levels l{};
    l[static_cast<size_t>(kind)] = level;
    return l;
}

// ------------------------------------------------------------------ the amount earned away

struct AmountCase {
    // Also becomes the test's name, so texts must stay distinct after their punctuation is
    // replaced.
    const char* what;
    int waiters, tables;
    Levels levels;
    double away;
    int32_t expected;
};

class OfflineAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(OfflineAmount, IsWhatTheStaffAloneWouldEarn) {
    const AmountCase& c = GetParam();
    // The slower of two rates sets the guests per second: each waiter serves one in 30 s, each
    // table seats one in 20 s. Ten waiters at 2 tables give min(10/30, 2/20) = 0.1, times 8
    // dollars a guest, times 3600 s = 2880. The staff-speed level multiplies the waiters' rate by
    // 1.12: 1920 becomes 2150.4, and the result is the whole 2150.
    EXPECT_EQ(OfflineEarnings::Amount(c.waiters, c.tables, c.levels, c.away), c.expected);
}

// Two waiters bring a dish every 30 s each: 2/30 guests a second, 4 bills of 2 each: 0.533 $/s.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfflineAmount,
    ::testing::Values(AmountCase{"no waiters", 0, 8, {}, 3600, 0},
                      AmountCase{"no tables", 2, 0, {}, 3600, 0},
                      AmountCase{"two waiters, an hour", 2, 8, {}, 3600, 1920},
                      AmountCase{"four waiters earn twice as much", 4, 8, {}, 3600, 3840},
                      AmountCase{"tables limit many waiters (2 tables, a guest each 20 s)", 10, 2, {}, 3600, 2880},
                      AmountCase{"more tables lift that limit", 10, 4, {}, 3600, 5760},
                      AmountCase{"capped at two hours", 2, 8, {}, 86400, 3840},
                      AmountCase{"just at the cap", 2, 8, {}, 7200, 3840},
                      AmountCase{"the cap upgrade adds an hour a level", 2, 8, levelsWith(UpgradeKind::OfflineCap, 2), 86400, 7680},
                      AmountCase{"the bill upgrade", 2, 8, levelsWith(UpgradeKind::BillValue, 1), 3600, 2880},
                      AmountCase{"the staff-speed upgrade", 2, 8, levelsWith(UpgradeKind::WaiterSpeed, 1), 3600, 2150},
                      AmountCase{"under a minute away", 2, 8, {}, 59.9, 0},
                      AmountCase{"exactly a minute", 2, 8, {}, 60, 32},
                      AmountCase{"a negative time", 2, 8, {}, -3600, 0}),
    [](const auto& info) {
        std::string n;
        // Test names may hold only letters, digits and underscores, so each other character
        // becomes an underscore. The cast is needed because isalnum is undefined for negative char
        // values.
        for (const char* c = info.param.what; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return n;
    });

// ------------------------------------------------------------------ the shipped game on a save

class Economy : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        dir = test::makeTempDir();
        save = (dir / "prefs.db").string();
        // Captures this and reads now at each call, so a test can move the clock while a session
        // runs.
        OfflineEarnings::setClock([this] { return now; });
    }
    void TearDown() override {
        // The installed clock points into this fixture and must be dropped before the fixture is
        // destroyed. The test body's sessions are gone by now, so the directory can be removed.
        OfflineEarnings::setClock({});
        std::filesystem::remove_all(dir);
    }
    /// A save with the waiter station bought and `waiters` hired.
    void writeSave(int waiters, const std::optional<std::string>& stamp) {
        PrefStore store(save);
        store.setInt("MoneyAmount", 100);
        store.setString("3Unlocked", "True");
        store.setInt("3PurchaseAmount", 0);
        store.setInt("9WaitersCount", waiters);
        store.setInt("9WaiterSpawnerBuyAmount", 50 * (waiters + 1));
        // Without a stamp the key stays absent, which is the state of a save that never recorded
        // when it was last played.
        if (stamp) store.setString("LastPlayedAt", *stamp);
        store.commitFrame();
    }
    // The default of -1 leaves the time away to the saved stamp; a given value such as 7200
    // replaces it. The fixed seed keeps runs repeatable.
    GameSession::Setup setup(double awaySeconds = -1.0) const {
        GameSession::Setup s;
        s.savePath = save;
        s.seed = 3;
        s.scene.awaySeconds = awaySeconds;
        return s;
    }
    static void run(GameSession& session, double seconds) {
        // The frame count is cut to a whole number: 0.2 s gives 12 frames.
        for (int f = 0; f < static_cast<int>(seconds * 60.0); ++f) session.step(kFrame);
    }
    static OfflineEarnings& away(GameSession& s) { return *s.world().findFirst<OfflineEarnings>(); }
    static bool panelShown(GameSession& s) {
        SceneObject* p = away(s).panel.get();
        // An active panel under a hidden parent does not count as shown, nor does a panel that is
        // gone.
        return p && p->activeInHierarchy();
    }
    static int32_t money(GameSession& s) { return s.world().findFirst<GameManager>()->collectedMoney; }
    std::filesystem::path dir;
    std::string save;
    int64_t now = kNow;
};

struct StartCase {
    const char* what;
    int waiters;
    std::optional<std::string> stamp;
    // Separate from earned, because an hour away without waiters shows the panel with 0 dollars.
    bool panel;
    int32_t earned;
};

class AwayAtStart : public Economy, public ::testing::WithParamInterface<StartCase> {};

TEST_P(AwayAtStart, EarnsWhatTheCaseSaysAndSetsTheStampToNow) {
    const StartCase& c = GetParam();
    writeSave(c.waiters, c.stamp);
    {
        // The inner block ends the session before the save is opened again below.
        GameSession session(setup());
        run(session, 0.2);
        EXPECT_EQ(panelShown(session), c.panel);
        EXPECT_EQ(RunStats::get().offlineEarned, c.earned);
        EXPECT_EQ(away(session).pending(), c.earned);
        if (c.panel) {
            EXPECT_EQ(away(session).amountText->text, "$" + std::to_string(c.earned));
        }
        // The stamp moves to now at the start, so the same absence cannot be paid a second time.
        EXPECT_EQ(session.store().getString("LastPlayedAt"), std::to_string(kNow));
        EXPECT_EQ(money(session), 100);  // nothing is added before COLLECT
        if (c.panel) {
            away(session).Collect();
            EXPECT_FALSE(panelShown(session));
            EXPECT_EQ(money(session), 100 + c.earned);
            // The waiting amount has to leave the store together with the payout, or the next
            // start would offer it again.
            EXPECT_FALSE(session.store().hasKey("AwayEarnings"));
        }
        run(session, 0.1);
    }
    PrefStore store(save);
    // Read from the save itself: with two waiters and an hour away it must hold 100 + 1920.
    EXPECT_EQ(store.getInt("MoneyAmount"), 100 + (c.panel ? c.earned : 0));
    EXPECT_EQ(store.getString("LastPlayedAt"), std::to_string(kNow));
}

// The station is bought, so 2 tables stand in the room: a guest every 10 s at most; two waiters
// bring 2/30 dishes a second, the slower of the two: 0.533 $/s.
INSTANTIATE_TEST_SUITE_P(
    Cases, AwayAtStart,
    ::testing::Values(StartCase{"no_waiters_an_hour", 0, std::to_string(kNow - 3600), true, 0},
                      StartCase{"two_waiters_an_hour", 2, std::to_string(kNow - 3600), true, 1920},
                      StartCase{"two_waiters_ten_days_capped", 2, std::to_string(kNow - 864000), true, 3840},
                      StartCase{"under_a_minute", 2, std::to_string(kNow - 59), false, 0},
                      StartCase{"a_minute", 2, std::to_string(kNow - 60), true, 32},
                      StartCase{"stamp_in_the_future_clock_went_back", 2, std::to_string(kNow + 5000), false, 0},
                      StartCase{"stamp_unreadable", 2, std::string("yesterday"), false, 0},
                      StartCase{"stamp_negative", 2, std::string("-3600"), false, 0},
                      StartCase{"no_stamp_an_old_save", 2, std::nullopt, false, 0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Economy, TheClockMovedBackWhilePlayingEarnsNothingAndTheStampFollowsTheClock) {
    writeSave(2, std::to_string(kNow - 3600));
    {
        GameSession session(setup());
        run(session, 0.2);
        away(session).Collect();
        // Had the stamp stayed at the later time, two hours would have to pass before time away
        // counted again; it follows the clock back instead.
        now = kNow - 7200;  // the clock goes back two hours
        run(session, 0.2);
        EXPECT_EQ(session.store().getString("LastPlayedAt"), std::to_string(kNow - 7200));
    }
    // By the new clock only 30 s have passed since the stamp, under the minute needed for a
    // payout.
    now = kNow - 7200 + 30;  // restarted half a minute later by the new clock
    GameSession again(setup());
    run(again, 0.2);
    EXPECT_FALSE(panelShown(again));
    // The first session earned 1920, so this zero also needs the counters to start afresh with the
    // second session.
    EXPECT_EQ(RunStats::get().offlineEarned, 0);
}

TEST_F(Economy, AwayGivenOnTheCommandLineOverridesTheStampAndTheAmountWaitsInTheStoreUntilCollected) {
    writeSave(2, std::to_string(kNow));
    {
        // The saved stamp equals now and would give nothing; the 7200 s passed in give 7200 x
        // 0.533 = 3840.
        GameSession session(setup(7200.0));
        run(session, 0.2);
        EXPECT_TRUE(panelShown(session));
        EXPECT_EQ(away(session).pending(), 3840);
        EXPECT_EQ(session.store().getInt("AwayEarnings"), 3840);
    }  // quit with the panel open
    GameSession again(setup());  // no time away now
    run(again, 0.2);
    EXPECT_TRUE(panelShown(again)) << "the amount not collected is offered again";
    EXPECT_EQ(away(again).pending(), 3840);
    // The amount carried over is pending but not counted as earned again in this session.
    EXPECT_EQ(RunStats::get().offlineEarned, 0);
    away(again).Collect();
    EXPECT_EQ(money(again), 100 + 3840);
}

TEST_F(Economy, DoubleWithNoAdReadySaysSoAndCollectStillWorks) {
    writeSave(2, std::to_string(kNow - 3600));
    GameSession session(setup());
    run(session, 0.2);
    away(session).CollectDouble();  // the ad layer has not started: no rewarded ad
    run(session, 0.1);
    SceneObject* message = session.world().findObject("DisplayMessage");
    ASSERT_NE(message, nullptr) << "the bridge's message is shown";
    EXPECT_TRUE(panelShown(session));
    EXPECT_EQ(money(session), 100);
    away(session).Collect();
    // Pays the single amount: the failed attempt neither doubled it nor used it up.
    EXPECT_EQ(money(session), 100 + 1920);
}

// ------------------------------------------------------------------ upgrades

struct EffectCase {
    UpgradeKind kind;
    // Middle part of the saved name: CookSpeed is stored under UpgradeCookSpeedLevel.
    const char* key;
};

class UpgradeEffect : public Economy, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(UpgradeEffect, EachLevelSavedUnderItsKeyIsAppliedAtStart) {
    const EffectCase& c = GetParam();
    for (int level = 0; level <= 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // Each level starts from an empty directory, so nothing stored by the session before
        // remains. That session ended with the previous pass of the loop.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // One waiter is hired because the staff-speed check needs an agent to read.
        writeSave(1, std::nullopt);
        {
            // Opened in its own block so the level is stored and this store closed before the
            // session uses the file.
            PrefStore store(save);
            store.setInt(std::string("Upgrade") + c.key + "Level", level);
        }
        GameSession session(setup());
        run(session, 1.0);  // the saved waiter is back after 0.5 s
        World& w = session.world();
        const Upgrades* up = w.findFirst<Upgrades>();
        ASSERT_NE(up, nullptr);
        EXPECT_EQ(up->level(c.kind), level);
        const PlayerController* pc = w.findFirst<PlayerController>();
        const PlayerManager* pm = w.findFirst<PlayerManager>();
        const std::vector<Waiter*> waiters = w.findAll<Waiter>();
        ASSERT_EQ(waiters.size(), 1u);
        const NavAgent* agent = waiters[0]->getComponent<NavAgent>();
        // Gives the tested level for the kind of this case and 0 for the others, so the checks
        // below also prove that one upgrade leaves the other values at their base.
        const auto at = [&](UpgradeKind k) { return k == c.kind ? level : 0; };
        // Each level adds a tenth of the base, not of the previous speed: level 3 gives 5.5 x 1.3
        // = 7.15.
        EXPECT_FLOAT_EQ(pc->speed, 5.5f * (1.f + 0.1f * static_cast<float>(at(UpgradeKind::CookSpeed))));
        EXPECT_EQ(pm->maxCarried, 5 + at(UpgradeKind::CookCarry));
        EXPECT_EQ(pm->billValue, 2 + at(UpgradeKind::BillValue));
        EXPECT_FLOAT_EQ(agent->speed, 3.6f * (1.f + 0.12f * static_cast<float>(at(UpgradeKind::WaiterSpeed))));
        EXPECT_DOUBLE_EQ(Upgrades::offlineCapSeconds(up->level(UpgradeKind::OfflineCap)),
                         7200.0 + 3600.0 * at(UpgradeKind::OfflineCap));
        const UpgradePad* pad = nullptr;
        for (UpgradePad* p : w.findAll<UpgradePad>())
            if (p->kind == c.kind) pad = p;
        ASSERT_NE(pad, nullptr);
        // Nothing is paid yet, so the pad asks for the full next price; at the top level it is no
        // longer for sale.
        EXPECT_EQ(pad->remaining(), up->nextPrice(c.kind));
        EXPECT_EQ(pad->forSale(), level < up->maxLevel(c.kind));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, UpgradeEffect,
                         ::testing::Values(EffectCase{UpgradeKind::CookSpeed, "CookSpeed"},
                                           EffectCase{UpgradeKind::CookCarry, "CookCarry"},
                                           EffectCase{UpgradeKind::BillValue, "BillValue"},
                                           EffectCase{UpgradeKind::WaiterSpeed, "WaiterSpeed"},
                                           EffectCase{UpgradeKind::OfflineCap, "OfflineCap"}),
                         [](const auto& info) { return std::string(info.param.key); });

TEST_F(Economy, UpgradePricesRiseLevelByLevelAndNoneTakesMoreThanHalfAMinuteOnThePad) {
    GameSession session(setup());
    run(session, 0.1);
    const Upgrades* up = session.world().findFirst<Upgrades>();
    ASSERT_NE(up, nullptr);
    for (int k = 0; k < kUpgradeKinds; ++k) {
        const auto& prices = up->track(static_cast<UpgradeKind>(k)).prices;
        // Levels up to 5 are used above, which takes at least five prices a track.
        ASSERT_GE(prices.size(), 5u);
        for (size_t i = 0; i < prices.size(); ++i) {
            if (i > 0) {
                EXPECT_GT(prices[i], prices[i - 1]);
            }
            EXPECT_LE(prices[i], 600) << "at 20 units a second, 600 is 30 s of standing";
        }
    }
}

TEST_F(Economy, StandingOnAnUpgradePadPaysALevelUnitByUnitAndTheLevelTakesEffectAtOnce) {
    writeSave(0, std::nullopt);
    GameSession session(setup());
    run(session, 0.2);
    World& w = session.world();
    UpgradePad* pad = nullptr;
    for (UpgradePad* p : w.findAll<UpgradePad>())
        if (p->kind == UpgradeKind::CookSpeed) pad = p;
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->remaining(), 40);
    pad->StartSpend();
    run(session, 2.05);  // 0.1 s a unit: 20 paid
    EXPECT_EQ(pad->remaining(), 20);
    // The unpaid rest is kept in the store, so a half-paid level is not lost on quitting.
    EXPECT_EQ(session.store().getInt("UpgradeCookSpeedLeft"), 20);
    EXPECT_EQ(money(session), 80);
    // The other 20 units follow and complete the level at 40, with 60 of the 100 left.
    run(session, 2.0);
    const Upgrades* up = w.findFirst<Upgrades>();
    EXPECT_EQ(up->level(UpgradeKind::CookSpeed), 1);
    EXPECT_EQ(session.store().getInt("UpgradeCookSpeedLevel"), 1);
    EXPECT_FLOAT_EQ(w.findFirst<PlayerController>()->speed, 5.5f * 1.1f);
    EXPECT_EQ(RunStats::get().upgradesBought, 1);
    ASSERT_FALSE(RunStats::get().purchaseTimes.empty());
    // It goes on with the next level (120) while the player stays and money lasts.
    run(session, 0.5);
    EXPECT_LT(pad->remaining(), 120);
    EXPECT_NE(up->hudText->text.find("Speed 1"), std::string::npos);
}

// ------------------------------------------------------------------ saves from before

TEST_F(Economy, AnOldSaveLoadsUnchangedAndALargePriceHalfPaidIsShownAsItsPart) {
    {
        PrefStore store(save);
        store.setInt("MoneyAmount", 1234);
        for (int n = 1; n <= 5; ++n) {
            store.setString(std::to_string(n) + "Unlocked", "True");
            store.setInt(std::to_string(n) + "PurchaseAmount", 0);
        }
        store.setInt("6PurchaseAmount", 1200);  // the sun terrace, 800 of 2000 paid on the old one-piece pad
        store.setInt("9WaitersCount", 3);
        store.setInt("9WaiterSpawnerBuyAmount", 200);
        store.setString("DragWindow", "");
    }
    GameSession session(setup());
    // Long enough for the three saved waiters to be back before they are counted.
    run(session, 3.0);
    World& w = session.world();
    EXPECT_EQ(money(session), 1234);
    EXPECT_EQ(w.findAll<Table>().size(), 8u);
    EXPECT_EQ(w.findAll<Waiter>().size(), 3u);
    EXPECT_FALSE(panelShown(session));
    const Upgrades* up = w.findFirst<Upgrades>();
    for (int k = 0; k < kUpgradeKinds; ++k) EXPECT_EQ(up->level(static_cast<UpgradeKind>(k)), 0);
    const BuyPoint* terrace = nullptr;
    for (BuyPoint* bp : w.findAll<BuyPoint>())
        if (bp->srNo == 6) terrace = bp;
    ASSERT_NE(terrace, nullptr);
    EXPECT_EQ(terrace->purchaseAmount, 1200);
    EXPECT_EQ(terrace->fullPrice(), 2000);
    // The 2000 are split into 4 parts of 500. With 1200 left, 800 are paid: one full part and 300
    // of the second, so the pad shows the 200 missing from that part and the caption names part 2
    // of 4.
    EXPECT_EQ(terrace->partsTotal(), 4);
    EXPECT_EQ(terrace->partsPaid(), 1);
    EXPECT_EQ(terrace->shownRemaining(), 200);
    EXPECT_EQ(terrace->moneyAmountText->text, "200");
    EXPECT_EQ(terrace->caption->text, "Sun Terrace 2/4");
    // The old keys hold what they held.
    PrefStore& store = session.store();
    // The amount left keeps its meaning as one total; the parts are derived from it and nothing is
    // rewritten on load.
    EXPECT_EQ(store.getInt("6PurchaseAmount"), 1200);
    EXPECT_EQ(store.getInt("9WaitersCount"), 3);
    EXPECT_EQ(store.getInt("9WaiterSpawnerBuyAmount"), 200);
    // Level 0 is read from an absent key and must not be written back just by loading.
    for (int k = 0; k < kUpgradeKinds; ++k) EXPECT_FALSE(store.hasKey(up->levelKey(static_cast<UpgradeKind>(k))));
}

TEST_F(Economy, APartPaidMovesThePadToItsNextSpotAndThePurchaseCompletesAfterTheLast) {
    {
        PrefStore store(save);
        store.setInt("MoneyAmount", 5000);
        for (int n = 1; n <= 5; ++n) store.setString(std::to_string(n) + "Unlocked", "True");
        // That makes 2000 - 520 = 1480 paid, so the third part of 500 lacks 20.
        store.setInt("6PurchaseAmount", 520);  // 20 short of the terrace's last part
    }
    GameSession session(setup());
    run(session, 0.2);
    World& w = session.world();
    BuyPoint* terrace = nullptr;
    for (BuyPoint* bp : w.findAll<BuyPoint>())
        if (bp->srNo == 6) terrace = bp;
    ASSERT_NE(terrace, nullptr);
    EXPECT_EQ(terrace->shownRemaining(), 20);
    // A copy, so it still holds the old spot after the pad has moved.
    const glm::vec3 first = terrace->object().position();
    const size_t before = RunStats::get().purchaseTimes.size();
    terrace->StartSpend();  // above 100 left: 20 units a second
    // Twenty units take about 1 s; payment must stop at exactly 500 although there is money for
    // more.
    run(session, 1.1);
    EXPECT_EQ(terrace->purchaseAmount, 500);
    EXPECT_EQ(terrace->shownRemaining(), 500);
    EXPECT_EQ(terrace->caption->text, "Sun Terrace 4/4");
    EXPECT_GT(glm::distance(terrace->object().position(), first), 1.f) << "the pad moved on";
    // Each finished part is recorded as a purchase, not only the last one.
    EXPECT_EQ(RunStats::get().purchaseTimes.size(), before + 1);
    const int32_t paid = money(session);
    run(session, 1.0);
    EXPECT_EQ(money(session), paid) << "spending stops with the part: the player steps onto the pad again";
    // The buy point destroys itself when complete, so terrace may not be used after that; the Ref
    // can still be asked.
    const Ref<BuyPoint> pad(*terrace);
    terrace->StartSpend();
    run(session, 30.0);
    EXPECT_FALSE(pad.alive()) << "a completed buy point removes itself";
    EXPECT_TRUE(session.store().hasKey("6Unlocked"));
    EXPECT_EQ(w.findAll<Table>().size(), 2u + 2u + 4u + 3u) << "the terrace's three tables stand";
}

}  // namespace
}  // namespace sp
