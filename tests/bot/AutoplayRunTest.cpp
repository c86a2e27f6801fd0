// Bot games from an empty save, for several seeds: half an hour, and for one seed long enough to
// buy the whole restaurant.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/bot/GameProcess.h"

namespace sp::test {
namespace {

std::vector<std::string> autoplayArgs(uint64_t seed, const std::string& save, const char* seconds = "1800") {
    return {"--headless", "--autoplay", "--seconds", seconds, "--seed", std::to_string(seed), "--save", save, "--report"};
}

// The shipped restaurant's economy: a first purchase within two minutes; in half an hour the
// dining room (tables 3 and 4, the waiter station) and the garden room with its table are
// bought, and the sun terrace (2000) and its two tables are still ahead.
TEST(AutoplayRun, EverySeedBuysTheFirstTwoRoomsHiresAndServesWithoutErrorsAndSameSeedSameReport) {
    TempFolder folder;
    std::vector<std::vector<std::string>> runs;
    for (uint64_t seed = 1; seed <= 5; ++seed) runs.push_back(autoplayArgs(seed, folder.file("seed" + std::to_string(seed) + ".db")));
    runs.push_back(autoplayArgs(1, folder.file("seed1-again.db")));  // the same seed on another empty save
    // One process per hardware thread: wall time then stays the process's own time.
    const std::vector<ProcessResult> results = runGames(runs);

    std::vector<std::map<std::string, double>> reports;
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i) + ": " + results[i].out);
        ASSERT_EQ(results[i].exitCode, 0);
        reports.push_back(parseReport(results[i].out));
        const auto& r = reports.back();
        ASSERT_EQ(r.size(), 26u);  // every field a number but all_bought_seconds (null: not reached)
        EXPECT_EQ(r.at("seed"), static_cast<double>(i < 5 ? i + 1 : 1));
        EXPECT_EQ(r.at("game_seconds"), 1800);
        EXPECT_EQ(r.at("frames"), 108000);
        EXPECT_EQ(r.at("buy_points_left"), 3);  // the terrace and its two tables
        EXPECT_EQ(r.at("purchases"), 5);
        EXPECT_LE(r.at("first_purchase_seconds"), 120);
        EXPECT_GE(r.at("waiters"), 2);
        EXPECT_GE(r.at("customers_served"), 150);
        EXPECT_EQ(r.at("errors"), 0);
        EXPECT_GE(r.at("money"), 0);
        EXPECT_EQ(r.at("ads_shown"), 0);
        // Speed is measured by the benchmarks (bench/game), not asserted here: a busy or slow
        // machine would fail a time limit without anything being wrong.
        std::printf("seed run %zu: %.2f s wall, %.2f s CPU\n", i, r.at("wall_seconds"),
                    results[i].cpuSeconds);
        // The figures agree with each other.
        EXPECT_LE(r.at("customers_served"), r.at("customers_spawned"));
        EXPECT_GE(r.at("dishes_served_player") + r.at("dishes_served_waiters"), r.at("customers_served"));
        EXPECT_EQ(r.at("tables_active"), 8);
    }
    // The same seed and an empty save: the same run, field for field, but for the wall clock.
    auto a = reports[0], b = reports[5];
    a.erase("wall_seconds");
    b.erase("wall_seconds");
    EXPECT_EQ(a, b);
}

// The whole restaurant is bought after 45 to 90 minutes of play (here about 67), and the bot
// plays on without errors.
TEST(AutoplayRun, AFullRestaurantAfterAnHourOrSo) {
    TempFolder folder;
    const ProcessResult result = runGame(autoplayArgs(3, folder.file("full.db").string(), "5400"));
    SCOPED_TRACE(result.out);
    ASSERT_EQ(result.exitCode, 0);
    const auto r = parseReport(result.out);
    EXPECT_EQ(r.at("buy_points_left"), 0);
    EXPECT_EQ(r.at("purchases"), 8);
    EXPECT_EQ(r.at("tables_active"), 13);
    EXPECT_LE(r.at("first_purchase_seconds"), 120);
    ASSERT_EQ(r.count("all_bought_seconds"), 1u);
    EXPECT_GE(r.at("all_bought_seconds"), 2700);
    EXPECT_LE(r.at("all_bought_seconds"), 5400);
    EXPECT_EQ(r.at("errors"), 0);
}

}  // namespace
}  // namespace sp::test

namespace sp::test {
namespace {

// The ad layer started at launch from the settings file: the report counts every format.
TEST(AutoplayRun, WithTheAdLayerStartedAtLaunchTheReportCountsAdsAndEverythingIsStillBought) {
    TempFolder folder;
    const std::string settings = folder.file("settings.json").string();
    {
        FILE* f = std::fopen(settings.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(R"({"ads": {"start_without_backend": true, "bot_reward_press_seconds": 60}})", f);
        std::fclose(f);
    }
    // Forty minutes: with the rewards the whole restaurant is bought by then.
    std::vector<std::string> args = autoplayArgs(4, folder.file("ads.db").string(), "2400");
    args.push_back("--settings");
    args.push_back(settings);
    const ProcessResult result = runGame(args);
    SCOPED_TRACE(result.out);
    ASSERT_EQ(result.exitCode, 0);
    const auto r = parseReport(result.out);
    EXPECT_EQ(r.at("game_seconds"), 2400);
    EXPECT_GT(r.at("frames"), 144000);  // game time stood still while ads were open
    EXPECT_EQ(r.at("buy_points_left"), 0);
    EXPECT_EQ(r.at("errors"), 0);
    EXPECT_GT(r.at("rewarded_shown"), 20);
    EXPECT_EQ(r.at("rewards_paid"), r.at("rewarded_shown"));
    EXPECT_GT(r.at("banners_loaded"), 80);
    EXPECT_EQ(r.at("app_open_shown"), 0);  // a headless run never goes to the background
    EXPECT_EQ(r.at("ads_shown"), r.at("interstitials_shown") + r.at("rewarded_shown") + r.at("app_open_shown"));
}

}  // namespace
}  // namespace sp::test
