/*
 * Checks the JSON text a RunReport writes and the figures it collects from a game that has just
 * started. The first three tests fill a report by hand and look at the output of toJson, so they
 * need no game. The last one steps a GameSession inside the test process and collects from its
 * world.
 */
#include "bot/RunReport.h"

#include <gtest/gtest.h>

#include "app/GameSession.h"
#include "engine/core/Log.h"
#include "support/GameProcess.h"

namespace sp::test {
namespace {

// Neighbouring fields hold different values, so two of them swapped would change the text. The
// whole string is compared, which also fixes the order and the spacing.
TEST(RunReport, JsonHasEveryFieldInOrderWithPlainNumbers) {
    RunReport r;
    r.gameSeconds = 1800;
    r.frames = 108000;
    r.wallSeconds = 3.4567;
    // The largest 64-bit value: passing through a double would turn it into 18446744073709551616,
    // and through a signed integer into -1.
    r.seed = 18446744073709551615ull;
    r.money = -3;
    r.customersSpawned = 1;
    r.customersServed = 2;
    r.dishesServedPlayer = 3;
    r.dishesServedWaiters = 4;
    r.billsCollected = 5;
    r.purchases = 6;
    r.buyPointsLeft = 7;
    r.tablesActive = 8;
    r.waiters = 9;
    r.adsShown = 10;
    r.interstitialsShown = 12;
    r.rewardedShown = 13;
    r.appOpenShown = 14;
    r.rewardsPaid = 15;
    r.bannersLoaded = 16;
    r.errors = 11;
    r.seatWalkMeanSeconds = 9.25;
    r.seatWalkMaxSeconds = 31.5;
    r.carriedMax = 5;
    r.objects = 1234;
    r.firstPurchaseSeconds = 61.25;
    r.allBoughtSeconds = 3000;
    // The list starts at 40.5 although the first purchase is set to 61.25: each is written as it
    // was set, not worked out from the other.
    r.purchaseTimes = {40.5, 61.25, 1200};
    r.upgradesBought = 17;
    r.offlineEarned = 3840;
    EXPECT_EQ(r.toJson(),
              "{\"game_seconds\": 1800, \"frames\": 108000, \"wall_seconds\": 3.457, \"seed\": 18446744073709551615, "
              "\"money\": -3, \"customers_spawned\": 1, \"customers_served\": 2, \"dishes_served_player\": 3, "
              "\"dishes_served_waiters\": 4, \"bills_collected\": 5, \"purchases\": 6, \"buy_points_left\": 7, "
              "\"tables_active\": 8, \"waiters\": 9, \"ads_shown\": 10, \"interstitials_shown\": 12, "
              "\"rewarded_shown\": 13, \"app_open_shown\": 14, \"rewards_paid\": 15, \"banners_loaded\": 16, "
              "\"errors\": 11, \"seat_walk_mean_seconds\": 9.25, \"seat_walk_max_seconds\": 31.5, \"carried_max\": 5, "
              "\"objects\": 1234, \"first_purchase_seconds\": 61.25, \"all_bought_seconds\": 3000, "
              "\"purchase_times\": [40.5, 61.25, 1200], \"upgrades_bought\": 17, \"offline_earned\": 3840}");
}

// A purchase time that was never set must be written as null, so that it can't be mistaken for a
// purchase at second 0.
TEST(RunReport, PurchaseTimesNotReachedAreNull) {
    RunReport r;
    const std::string none = r.toJson();
    // One search over three adjoining fields checks their order as well as their values.
    EXPECT_NE(none.find("\"first_purchase_seconds\": null, \"all_bought_seconds\": null, \"purchase_times\": [],"),
              std::string::npos)
        << none;
    r.firstPurchaseSeconds = 0;  // bought in the first frame: a time, not null
    const std::string first = r.toJson();
    EXPECT_NE(first.find("\"first_purchase_seconds\": 0, \"all_bought_seconds\": null,"), std::string::npos) << first;
}

// Trailing zeros and a bare decimal point are dropped, so 5.0 becomes 5, and -0.0001 rounds to 0
// without keeping its minus sign.
TEST(RunReport, SecondsAreWrittenWithAtMostThreeDecimals) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0"}, {0.25, "0.25"}, {5.0, "5"}, {1.0005, "1.001"}, {-0.0001, "0"}, {12.3, "12.3"}};
    for (const auto& c : cases) {
        RunReport r;
        r.wallSeconds = c.seconds;
        // The text must still read back as a JSON number, not just look right.
        EXPECT_EQ(parseReport(r.toJson()).count("wall_seconds"), 1u);
        // The comma closes the match: without it, the expected 0 would also be found at the start
        // of 0.25.
        EXPECT_NE(r.toJson().find(std::string("\"wall_seconds\": ") + c.text + ","), std::string::npos) << c.seconds;
    }
}

TEST(RunReport, CollectsTheShippedRestaurantAsItStartsFromAnEmptySave) {
    Log::setEchoInfo(false);
    GameSession::Setup setup;
    setup.seed = 42;
    GameSession session(setup);
    // Half a second at 60 frames a second gives the 30 frames expected below.
    session.runFor(0.5);
    // Wall time and seed are handed in by the caller and must come back unchanged; the other
    // figures come from the world.
    const RunReport r = RunReport::collect(session.world(), 1.5, 42);
    EXPECT_EQ(r.frames, 30);
    // Compared with a tolerance, since a sum of frame times need not hit 0.5 exactly.
    EXPECT_NEAR(r.gameSeconds, 0.5, 1e-6);
    EXPECT_EQ(r.wallSeconds, 1.5);
    EXPECT_EQ(r.seed, 42u);
    EXPECT_EQ(r.money, 0);
    // Two tables, the waiter station, the garden room and its table, the terrace and its two, the
    // lounge and its two, the patio and its two.
    EXPECT_EQ(r.buyPointsLeft, 14);
    EXPECT_EQ(r.tablesActive, 2);
    EXPECT_EQ(r.waiters, 0);
    EXPECT_EQ(r.purchases, 0);
    EXPECT_EQ(r.customersSpawned, 0);  // the first customer comes after a second
    EXPECT_EQ(r.adsShown, 0);
    // Below zero means not reached, which leaves 0 free for a purchase in the first frame.
    EXPECT_LT(r.firstPurchaseSeconds, 0);
    EXPECT_LT(r.allBoughtSeconds, 0);
    EXPECT_TRUE(r.purchaseTimes.empty());
    EXPECT_EQ(r.upgradesBought, 0);
    EXPECT_EQ(r.offlineEarned, 0);
}

}  // namespace
}  // namespace sp::test
