#pragma once
#include <cstdint>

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

    static RunStats& get();
    void reset() { *this = RunStats{}; }
};

}  // namespace sp
