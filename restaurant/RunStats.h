#pragma once
#include <cstdint>
#include <vector>

namespace sp {

/// Counters of one run, for the --report line. Each is counted where its event happens.
struct RunStats {
    int64_t customersSpawned = 0;
    int64_t customersServed = 0;  ///< customers that finished a meal and left money
    int64_t dishesServedPlayer = 0;
    int64_t dishesServedWaiters = 0;
    int64_t billsCollected = 0;
    int64_t purchases = 0;
    int64_t rewardsPaid = 0;  ///< rewarded ads whose earned reward was paid out
    int64_t seatWalks = 0;           ///< customers that reached their chair
    double seatWalkSeconds = 0.0;    ///< their walks from the spawn to the chair, summed
    double seatWalkMaxSeconds = 0.0; ///< the longest of those walks
    int64_t carriedMax = 0;          ///< the most dishes the cook held at once
    double firstPurchaseSeconds = -1.0;  ///< game time of the run's first completed purchase; -1: none
    double allBoughtSeconds = -1.0;      ///< game time of the purchase that left nothing to buy; -1: none
    /// Game time of every purchase, in order: each paid pad (a part of a large price included),
    /// each waiter hired, each upgrade level.
    std::vector<double> purchaseTimes;
    int64_t upgradesBought = 0;  ///< upgrade levels bought in this run
    int64_t offlineEarned = 0;   ///< what the restaurant earned while the player was away (at start)
    int64_t moneyEarned = 0;     ///< every amount added to the money total
    int64_t moneySpent = 0;      ///< every amount taken from it

    static RunStats& get();
    void reset() { *this = RunStats{}; }
};

}  // namespace sp
