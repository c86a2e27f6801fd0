/*
 * Holds the one process-wide set of counters, created on the first get().
 */
#include "restaurant/RunStats.h"

namespace sp {

RunStats& RunStats::get() {
    static RunStats stats;
    return stats;
}

}  // namespace sp
