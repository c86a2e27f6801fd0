/*
 * Gathers a finished run's figures into one plain struct and prints it as a line of JSON.
 * Collecting reads the world's clock, the shared run statistics, the ad system, a count over the
 * scene and the log's error count. Writing then uses only the struct, so the world is no longer
 * needed by that point. A new figure needs a field, a line in the collecting step and a line in
 * the writing step.
 */
#include "bot/RunReport.h"

#include "scene/SceneQueries.h"
#include "engine/ads_sdk/AdNetwork.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/json/JsonWriter.h"
#include "restaurant/GameManager.h"
#include "restaurant/RunStats.h"

namespace sp {

RunReport RunReport::collect(World& world, double wallSeconds, uint64_t seed) {
    RunReport r;
    r.gameSeconds = world.time().time;
    r.frames = world.time().frameCount;
    r.wallSeconds = wallSeconds;
    r.seed = seed;
    // Without a game manager the money keeps its default of 0.
    if (auto* gm = world.findFirst<GameManager>()) r.money = gm->collectedMoney;
    const RunStats& s = RunStats::get();
    r.customersSpawned = s.customersSpawned;
    r.customersServed = s.customersServed;
    r.dishesServedPlayer = s.dishesServedPlayer;
    r.dishesServedWaiters = s.dishesServedWaiters;
    r.billsCollected = s.billsCollected;
    r.purchases = s.purchases;
    // A run without an ad system is valid: its ad counts stay 0.
    if (const AdNetwork* ads = world.system<AdNetwork>()) {
        r.interstitialsShown = ads->opened(AdFormat::Interstitial);
        r.rewardedShown = ads->opened(AdFormat::Rewarded);
        r.appOpenShown = ads->opened(AdFormat::AppOpen);
        r.bannersLoaded = ads->bannersLoaded();
    }
    // Banners are left out of this sum because they are not full-screen ads.
    r.adsShown = r.interstitialsShown + r.rewardedShown + r.appOpenShown;
    r.rewardsPaid = s.rewardsPaid;
    // The scene is counted at this moment, so these three figures describe the end state rather
    // than totals over the run.
    const SceneCounts counts = countScene(world);
    r.buyPointsLeft = counts.buyPointsLeft;
    r.tablesActive = counts.tablesActive;
    r.waiters = counts.waiters;
    r.errors = Log::errorCount();
    // The guard avoids dividing by zero when nobody has walked to a seat. Three walks taking 12 s
    // in total give a mean of 4 s.
    r.seatWalkMeanSeconds = s.seatWalks > 0 ? s.seatWalkSeconds / static_cast<double>(s.seatWalks) : 0.0;
    r.seatWalkMaxSeconds = s.seatWalkMaxSeconds;
    r.carriedMax = s.carriedMax;
    r.objects = static_cast<int64_t>(world.objectCount());
    r.firstPurchaseSeconds = s.firstPurchaseSeconds;
    r.allBoughtSeconds = s.allBoughtSeconds;
    // The list is copied, so later changes to the statistics do not alter the report.
    r.purchaseTimes = s.purchaseTimes;
    r.upgradesBought = s.upgradesBought;
    r.offlineEarned = s.offlineEarned;
    return r;
}

// Keys are written in a fixed order, and those for missing moments stay present with null, so each
// report has the same set of keys.
std::string RunReport::toJson() const {
    // Seconds with at most 3 decimals; counts as whole numbers; a moment that never came as null.
    constexpr int kDecimals = 3;
    JsonWriter w;
    w.beginObject();
    auto seconds = [&](const char* key, double v) {
        w.key(key);
        w.value(v, kDecimals);
    };
    auto count = [&](const char* key, std::int64_t v) {
        w.key(key);
        w.value(v);
    };
    // The sign marks absence: the default -1 becomes null, while a purchase at exactly 0 s is
    // still written as a number.
    auto moment = [&](const char* key, double v) {
        w.key(key);
        if (v < 0) w.null();
        else w.value(v, kDecimals);
    };
    seconds("game_seconds", gameSeconds);
    count("frames", frames);
    seconds("wall_seconds", wallSeconds);
    w.key("seed");
    // The seed is written unsigned instead of through the count helper, whose signed parameter
    // would turn values above 2^63 - 1 negative.
    w.value(static_cast<std::uint64_t>(seed));
    count("money", money);
    count("customers_spawned", customersSpawned);
    count("customers_served", customersServed);
    count("dishes_served_player", dishesServedPlayer);
    count("dishes_served_waiters", dishesServedWaiters);
    count("bills_collected", billsCollected);
    count("purchases", purchases);
    count("buy_points_left", buyPointsLeft);
    count("tables_active", tablesActive);
    count("waiters", waiters);
    count("ads_shown", adsShown);
    count("interstitials_shown", interstitialsShown);
    count("rewarded_shown", rewardedShown);
    count("app_open_shown", appOpenShown);
    count("rewards_paid", rewardsPaid);
    count("banners_loaded", bannersLoaded);
    count("errors", errors);
    seconds("seat_walk_mean_seconds", seatWalkMeanSeconds);
    seconds("seat_walk_max_seconds", seatWalkMaxSeconds);
    count("carried_max", carriedMax);
    count("objects", objects);
    moment("first_purchase_seconds", firstPurchaseSeconds);
    moment("all_bought_seconds", allBoughtSeconds);
    // The array is written even when there were no purchases, so a reader finds an empty list
    // rather than a missing key.
    w.key("purchase_times");
    w.beginArray();
    for (double t : purchaseTimes) w.value(t, kDecimals);
    w.endArray();
    count("upgrades_bought", upgradesBought);
    count("offline_earned", offlineEarned);
    w.endObject();
    return w.spacedLine();
}

}  // namespace sp
