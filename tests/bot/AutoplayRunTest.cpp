// Bot games from an empty save, for several seeds: half an hour, and for one seed long enough to
// buy the whole restaurant.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/GameProcess.h"

namespace sp::test {
namespace {

std::vector<std::string> autoplayArgs(uint64_t seed, const std::string& save, const char* seconds = "1800") {
    return {"--headless", "--autoplay", "--seconds", seconds, "--seed", std::to_string(seed), "--save", save, "--report"};
}

// The shipped restaurant's economy: a first purchase within two minutes; in half an hour the
// dining room (tables 3 and 4, the waiter station) is bought, four waiters are hired and the
// first upgrades are taken, something every couple of minutes; the garden room (400) and
// everything after it are still ahead.
TEST(AutoplayRun, EverySeedBuysTheFirstRoomHiresUpgradesAndServesWithoutErrorsAndSameSeedSameReport) {
    TempFolder folder;
    std::vector<std::vector<std::string>> runs;
    for (uint64_t seed = 1; seed <= 5; ++seed) runs.push_back(autoplayArgs(seed, folder.file("seed" + std::to_string(seed) + ".db")));
    runs.push_back(autoplayArgs(1, folder.file("seed1-again.db")));  // the same seed on another empty save
    // One process per hardware thread: wall time then stays the process's own time.
    const std::vector<ProcessResult> results = runGames(runs);

    std::vector<std::string> lines;
    std::vector<std::map<std::string, double>> reports;
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i) + ": " + results[i].out);
        ASSERT_EQ(results[i].status, 0);
        reports.push_back(parseReport(results[i].out));
        const auto& r = reports.back();
        ASSERT_EQ(r.size(), 28u);  // every number field; all_bought_seconds null (not reached), purchase_times a list
        EXPECT_EQ(r.at("seed"), static_cast<double>(i < 5 ? i + 1 : 1));
        EXPECT_EQ(r.at("game_seconds"), 1800);
        EXPECT_EQ(r.at("frames"), 108000);
        EXPECT_EQ(r.at("buy_points_left"), 11);  // the garden room, the terrace, the lounge, the patio and their tables
        EXPECT_EQ(r.at("purchases"), 3);
        EXPECT_LE(r.at("first_purchase_seconds"), 120);
        EXPECT_GE(r.at("waiters"), 2);
        EXPECT_GE(r.at("upgrades_bought"), 8);
        EXPECT_EQ(r.at("offline_earned"), 0);
        EXPECT_GE(r.at("customers_served"), 150);
        EXPECT_EQ(r.at("errors"), 0);
        EXPECT_GE(r.at("money"), 0);
        EXPECT_EQ(r.at("ads_shown"), 0);
        // Every purchase in order: the buy points, the hires and the upgrade levels, a dozen or
        // more in half an hour, none more than ten minutes after the one before.
        const std::vector<double> times = parsePurchaseTimes(results[i].out);
        EXPECT_EQ(static_cast<double>(times.size()), r.at("purchases") + r.at("waiters") + r.at("upgrades_bought"));
        ASSERT_GE(times.size(), 12u);
        EXPECT_EQ(times.front(), r.at("first_purchase_seconds"));
        for (size_t k = 1; k < times.size(); ++k) {
            EXPECT_GE(times[k], times[k - 1]);
            EXPECT_LE(times[k] - times[k - 1], 600.0) << "purchase " << k;
        }
        // Speed is measured by the benchmarks (bench/game), not asserted here: a busy or slow
        // machine would fail a time limit without anything being wrong.
        std::printf("seed run %zu: %.2f s wall, %.2f s CPU\n", i, r.at("wall_seconds"),
                    results[i].cpuSeconds);
        // The figures agree with each other.
        EXPECT_LE(r.at("customers_served"), r.at("customers_spawned"));
        EXPECT_GE(r.at("dishes_served_player") + r.at("dishes_served_waiters"), r.at("customers_served"));
        EXPECT_EQ(r.at("tables_active"), 4);
    }
    // The same seed and an empty save: the same run, field for field, but for the wall clock.
    auto a = reports[0], b = reports[5];
    a.erase("wall_seconds");
    b.erase("wall_seconds");
    EXPECT_EQ(a, b);
    EXPECT_EQ(parsePurchaseTimes(results[0].out), parsePurchaseTimes(results[5].out));
}

// In 95 minutes the first three rooms are bought whole (the sun terrace's 2000 paid in parts of
// 500), the lounge too, every upgrade level, and the bot plays on without errors; the patio is
// still ahead (a whole restaurant takes a bit more than three hours). Seed 3 pays the lounge's
// last part at about 5430 s; the bound leaves room for small shifts in how the cook walks.
TEST(AutoplayRun, TheFirstRoomsAndEveryUpgradeInNinetyFiveMinutes) {
    TempFolder folder;
    const ProcessResult result = runGame(autoplayArgs(3, folder.file("full.db").string(), "5700"));
    SCOPED_TRACE(result.out);
    ASSERT_EQ(result.status, 0);
    const auto r = parseReport(result.out);
    EXPECT_GE(r.at("purchases"), 9);  // the eight buy points of the first three rooms and the lounge
    EXPECT_GT(r.at("buy_points_left"), 0);
    EXPECT_GE(r.at("tables_active"), 15);
    EXPECT_EQ(r.at("upgrades_bought"), 30);
    EXPECT_LE(r.at("first_purchase_seconds"), 120);
    EXPECT_EQ(r.count("all_bought_seconds"), 0u);  // null: not reached
    EXPECT_EQ(r.at("errors"), 0);
    const std::vector<double> times = parsePurchaseTimes(result.out);
    for (size_t k = 1; k < times.size(); ++k) EXPECT_LE(times[k] - times[k - 1], 600.0) << "purchase " << k;
}

}  // namespace
}  // namespace sp::test

namespace sp::test {
namespace {

// The ad layer started at launch from the settings file: the report counts every format.
TEST(AutoplayRun, WithTheAdLayerStartedAtLaunchTheReportCountsAdsAndTheFirstRoomsAreStillBought) {
    TempFolder folder;
    const std::string settings = folder.file("settings.json").string();
    {
        FILE* f = std::fopen(settings.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(R"({"ads": {"start_without_backend": true, "bot_reward_press_seconds": 60}})", f);
        std::fclose(f);
    }
    // Forty minutes: with the rewards the first three rooms are bought whole by then.
    std::vector<std::string> args = autoplayArgs(4, folder.file("ads.db").string(), "2400");
    args.push_back("--settings");
    args.push_back(settings);
    const ProcessResult result = runGame(args);
    SCOPED_TRACE(result.out);
    ASSERT_EQ(result.status, 0);
    const auto r = parseReport(result.out);
    EXPECT_EQ(r.at("game_seconds"), 2400);
    EXPECT_GT(r.at("frames"), 144000);  // game time stood still while ads were open
    EXPECT_EQ(r.at("purchases"), 8);
    EXPECT_EQ(r.at("buy_points_left"), 6);  // the lounge and the patio with their tables
    EXPECT_EQ(r.at("errors"), 0);
    EXPECT_GT(r.at("rewarded_shown"), 20);
    EXPECT_EQ(r.at("rewards_paid"), r.at("rewarded_shown"));
    EXPECT_GT(r.at("banners_loaded"), 80);
    EXPECT_EQ(r.at("app_open_shown"), 0);  // a headless run never goes to the background
    EXPECT_EQ(r.at("ads_shown"), r.at("interstitials_shown") + r.at("rewarded_shown") + r.at("app_open_shown"));
}

}  // namespace
}  // namespace sp::test
