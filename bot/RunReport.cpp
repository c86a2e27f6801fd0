#include "bot/RunReport.h"

#include <cmath>
#include <cstdio>

#include "scene/SceneQueries.h"
#include "engine/ads_sdk/AdNetwork.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "restaurant/GameManager.h"
#include "restaurant/RunStats.h"

namespace sp {
namespace {
// A number with at most 3 decimals and no trailing zeros (5 for 5.000, 0.25 for 0.250).
std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", std::round(v * 1000.0) / 1000.0);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}
}  // namespace

RunReport RunReport::collect(World& world, double wallSeconds, uint64_t seed) {
    RunReport r;
    r.gameSeconds = world.time().time;
    r.frames = world.time().frameCount;
    r.wallSeconds = wallSeconds;
    r.seed = seed;
    if (auto* gm = world.findFirst<GameManager>()) r.money = gm->collectedMoney;
    const RunStats& s = RunStats::get();
    r.customersSpawned = s.customersSpawned;
    r.customersServed = s.customersServed;
    r.dishesServedPlayer = s.dishesServedPlayer;
    r.dishesServedWaiters = s.dishesServedWaiters;
    r.billsCollected = s.billsCollected;
    r.purchases = s.purchases;
    if (const AdNetwork* ads = world.system<AdNetwork>()) {
        r.interstitialsShown = ads->opened(AdFormat::Interstitial);
        r.rewardedShown = ads->opened(AdFormat::Rewarded);
        r.appOpenShown = ads->opened(AdFormat::AppOpen);
        r.bannersLoaded = ads->bannersLoaded();
    }
    r.adsShown = r.interstitialsShown + r.rewardedShown + r.appOpenShown;
    r.rewardsPaid = s.rewardsPaid;
    const SceneCounts counts = countScene(world);
    r.buyPointsLeft = counts.buyPointsLeft;
    r.tablesActive = counts.tablesActive;
    r.waiters = counts.waiters;
    r.errors = Log::errorCount();
    r.seatWalkMeanSeconds = s.seatWalks > 0 ? s.seatWalkSeconds / static_cast<double>(s.seatWalks) : 0.0;
    r.seatWalkMaxSeconds = s.seatWalkMaxSeconds;
    r.carriedMax = s.carriedMax;
    r.objects = static_cast<int64_t>(world.objectCount());
    r.firstPurchaseSeconds = s.firstPurchaseSeconds;
    r.allBoughtSeconds = s.allBoughtSeconds;
    return r;
}

std::string RunReport::toJson() const {
    std::string out = "{";
    auto add = [&](const char* key, const std::string& value) {
        if (out.size() > 1) out += ", ";
        out += "\"";
        out += key;
        out += "\": ";
        out += value;
    };
    add("game_seconds", number(gameSeconds));
    add("frames", std::to_string(frames));
    add("wall_seconds", number(wallSeconds));
    add("seed", std::to_string(seed));
    add("money", std::to_string(money));
    add("customers_spawned", std::to_string(customersSpawned));
    add("customers_served", std::to_string(customersServed));
    add("dishes_served_player", std::to_string(dishesServedPlayer));
    add("dishes_served_waiters", std::to_string(dishesServedWaiters));
    add("bills_collected", std::to_string(billsCollected));
    add("purchases", std::to_string(purchases));
    add("buy_points_left", std::to_string(buyPointsLeft));
    add("tables_active", std::to_string(tablesActive));
    add("waiters", std::to_string(waiters));
    add("ads_shown", std::to_string(adsShown));
    add("interstitials_shown", std::to_string(interstitialsShown));
    add("rewarded_shown", std::to_string(rewardedShown));
    add("app_open_shown", std::to_string(appOpenShown));
    add("rewards_paid", std::to_string(rewardsPaid));
    add("banners_loaded", std::to_string(bannersLoaded));
    add("errors", std::to_string(errors));
    add("seat_walk_mean_seconds", number(seatWalkMeanSeconds));
    add("seat_walk_max_seconds", number(seatWalkMaxSeconds));
    add("carried_max", std::to_string(carriedMax));
    add("objects", std::to_string(objects));
    add("first_purchase_seconds", firstPurchaseSeconds < 0 ? "null" : number(firstPurchaseSeconds));
    add("all_bought_seconds", allBoughtSeconds < 0 ? "null" : number(allBoughtSeconds));
    return out + "}";
}

}  // namespace sp
