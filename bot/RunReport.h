#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sp {

class World;

/// The run statistics printed by --report as one JSON object.
struct RunReport {
    double gameSeconds = 0;
    int64_t frames = 0;
    double wallSeconds = 0;
    uint64_t seed = 0;
    int64_t money = 0;
    int64_t customersSpawned = 0;
    int64_t customersServed = 0;
    int64_t dishesServedPlayer = 0;
    int64_t dishesServedWaiters = 0;
    int64_t billsCollected = 0;
    int64_t purchases = 0;
    int64_t buyPointsLeft = 0;
    int64_t tablesActive = 0;
    int64_t waiters = 0;
    int64_t adsShown = 0;  ///< full-screen ads shown: interstitials + rewarded + app-open
    int64_t interstitialsShown = 0;
    int64_t rewardedShown = 0;
    int64_t appOpenShown = 0;
    int64_t rewardsPaid = 0;
    int64_t bannersLoaded = 0;
    int64_t errors = 0;
    double seatWalkMeanSeconds = 0;  ///< customers' mean walk from the spawn to their chair
    double seatWalkMaxSeconds = 0;
    int64_t carriedMax = 0;          ///< the most dishes the cook held at once
    int64_t objects = 0;             ///< scene objects at the end
    double firstPurchaseSeconds = -1;  ///< game time of the first purchase of the run; below 0: none (null)
    double allBoughtSeconds = -1;      ///< game time when the last buy point was bought; below 0: not reached (null)
    /// Game time of every purchase, in order (each paid pad, a part of a large price included;
    /// each waiter hired; each upgrade level).
    std::vector<double> purchaseTimes;
    int64_t upgradesBought = 0;
    int64_t offlineEarned = 0;  ///< what the staff earned while the player was away, found at start

    /// Collects the figures from the world at the end of a run.
    static RunReport collect(World& world, double wallSeconds, uint64_t seed);
    std::string toJson() const;
};

}  // namespace sp
