// One headless 1/60 s frame of a restaurant as big as the bot's at the end of a long run: 21
// tables filled with guests, 15 waiters serving them, nothing drawn (the headless game's
// settings). The figure to keep flat as the restaurant grows; the 4 and 40 table rows show how
// the frame scales.
#include <benchmark/benchmark.h>

#include "WarmSessions.h"
#include "app/GameSession.h"
#include "restaurant/Customer.h"
#include "restaurant/Table.h"
#include "restaurant/Waiter.h"

namespace {

using sp::GameSession;

constexpr float kFrame = 1.f / 60.f;

/// One warmed-up headless session per (tables, waiters), kept for every repetition.
GameSession& warmSession(int tables, int waiters) {
    GameSession::Setup setup;
    setup.seed = 5;
    setup.visuals = false;
    // Two minutes of play: every table has had guests, the waiters are busy.
    return WarmSessions::get(setup, tables, waiters, [](GameSession& s) { s.runFor(120.0); });
}

void BM_LateRestaurantFrame(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    const int waiters = static_cast<int>(state.range(1));
    GameSession& session = warmSession(tables, waiters);
    for (auto _ : state) session.step(kFrame);
    int seated = 0;
    for (sp::Table* t : session.world().findAll<sp::Table>()) seated += t->isCustomerSit ? 1 : 0;
    state.counters["seated"] = seated;
    state.counters["agents"] = static_cast<double>(session.world().findAll<sp::Customer>().size() +
                                                   session.world().findAll<sp::Waiter>().size());
}

BENCHMARK(BM_LateRestaurantFrame)
    ->ArgNames({"tables", "waiters"})
    ->Args({4, 2})
    ->Args({21, 15})
    ->Args({40, 30})
    ->Unit(benchmark::kMicrosecond)
    // A fixed count: every build measures the same 60 s of game time after the same warm-up.
    ->Iterations(3600)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
