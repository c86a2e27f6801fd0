// The generated restaurant of --stress-tables / --stress-waiters.
#include <gtest/gtest.h>

#include "app/GameSession.h"
#include "bot/RunReport.h"
#include "engine/core/Log.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"

namespace sp::test {
namespace {

// Each case builds a fresh session from the same seed, so only the table and waiter numbers
// differ. {0, 0} must report no tables and no waiters, and {25, 4} is the one case that reaches
// the serving branch.
TEST(StressScene, BuildsTheTablesAndWaitersAskedForAndFillsEveryTable) {
    const struct {
        int tables, waiters;
    } cases[] = {{0, 0}, {1, 0}, {10, 0}, {25, 0}, {25, 4}};
    Log::setEchoInfo(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tables) + " tables, " + std::to_string(c.waiters) + " waiters");
        // The error count is kept by the static Log and not by the session, so it is compared with
        // its value before this case, not with zero.
        const long errorsBefore = Log::errorCount();
        GameSession::Setup setup;
        setup.seed = 5;
        setup.scene.stressTables = c.tables;
        setup.scene.stressWaiters = c.waiters;
        GameSession session(setup);
        session.runFor(40.0);
        World& w = session.world();
        const RunReport r = RunReport::collect(w, 0, 5);
        EXPECT_EQ(r.tablesActive, c.tables);
        EXPECT_EQ(r.waiters, c.waiters);
        EXPECT_EQ(r.buyPointsLeft, 0);
        // A lower bound: with 25 tables at least 25 guests must have appeared, and more are
        // allowed.
        EXPECT_GE(r.customersSpawned, c.tables);
        int seated = 0;
        for (Table* t : w.findAll<Table>()) seated += t->isCustomerSit ? 1 : 0;
        if (c.waiters == 0) {
            // Nobody serves: every table ends up with a seated guest waiting for a dish.
            EXPECT_EQ(seated, c.tables);
            EXPECT_EQ(r.dishesServedWaiters, 0);
        } else {
            EXPECT_GT(r.dishesServedWaiters, 0);
            EXPECT_GT(r.customersServed, 0);
        }
        EXPECT_EQ(Log::errorCount(), errorsBefore);
    }
}

}  // namespace
}  // namespace sp::test
