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

    static RunStats& get();
    void reset() { *this = RunStats{}; }
};

}  // namespace sp
