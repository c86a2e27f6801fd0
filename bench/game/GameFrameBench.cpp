// The cost of one headless 1/60 s frame of the whole game (physics, navigation, every component,
// tweens, the store commit) in the generated restaurant with N tables and M waiters.
#include <benchmark/benchmark.h>

#include "WarmSessions.h"
#include "app/GameSession.h"
#include "restaurant/Customer.h"
#include "restaurant/Table.h"
#include "restaurant/Waiter.h"

namespace {

using sp::GameSession;

constexpr float kFrame = 1.f / 60.f;

/// One warmed-up session per (tables, waiters), kept for every repetition.
GameSession& warmSession(int tables, int waiters) {
    GameSession::Setup setup;
    setup.seed = 11;
    return WarmSessions::get(setup, tables, waiters, [tables](GameSession& s) {
        // Warm up until nearly every table has had its guest seated and the waiters are busy
        // (at most two minutes of game time).
        int seatedOnce = 0;
        while (s.world().time().time < 120.0) {
            s.runFor(s.world().time().time + 1.0);
            int seated = 0;
            for (sp::Table* t : s.world().findAll<sp::Table>()) seated += t->isFull ? 1 : 0;
            if (seated >= tables * 9 / 10) ++seatedOnce;
            if (seatedOnce >= 5) break;
        }
    });
}

void BM_GameFrame(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    const int waiters = static_cast<int>(state.range(1));
    GameSession& session = warmSession(tables, waiters);
    int64_t agentFrames = 0;
    for (auto _ : state) {
        session.step(kFrame);
        state.PauseTiming();
        agentFrames += static_cast<int64_t>(session.world().findAll<sp::Customer>().size() +
                                            session.world().findAll<sp::Waiter>().size());
        state.ResumeTiming();
    }
    const double agents = static_cast<double>(agentFrames) / static_cast<double>(state.iterations());
    state.counters["agents"] = agents;
    // Seconds per agent and frame (the frame's time shared out over its agents).
    state.counters["per_agent"] = benchmark::Counter(static_cast<double>(agentFrames),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    int seated = 0;
    for (sp::Table* t : session.world().findAll<sp::Table>()) seated += t->isCustomerSit ? 1 : 0;
    state.counters["seated"] = seated;
    state.counters["game_s"] = session.world().time().time;
}

BENCHMARK(BM_GameFrame)
    ->ArgNames({"tables", "waiters"})
    ->ArgsProduct({{10, 50, 200}, {0, 20, 50, 200}})
    ->Unit(benchmark::kMicrosecond)
    // A fixed count: every build measures the same 30 s of game time after the same warm-up (a
    // time-based count would let a faster build run on into a later, busier state).
    ->Iterations(1800);

}  // namespace

BENCHMARK_MAIN();
