// Headless play against real time, as the headless game runs (fixed 1/60 s frames, nothing
// drawn, a save file): the player bot over 1800 s of game time from a fresh save (seeds 1 to 3),
// and a bought-out restaurant (every buy point paid for by the bot first) played on without the
// bot for 600 s. Reports the times real time (game seconds over wall seconds) and the cost of a
// frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/GameSession.h"
#include "engine/core/Log.h"
#include "restaurant/BuyPoint.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path benchDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("sunpetal-bench-headless-" + std::to_string(getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

sp::GameSession::Setup headless(uint64_t seed, const fs::path& save, bool bot) {
    sp::Log::setEchoInfo(false);
    sp::GameSession::Setup setup;
    setup.seed = seed;
    setup.savePath = save.string();
    setup.autoplay = bot;
    setup.visuals = false;
    return setup;
}

void timeRun(benchmark::State& state, sp::GameSession& session, double seconds) {
    const int64_t frames0 = session.world().time().frameCount;
    const double game0 = session.world().time().time;
    const auto t0 = Clock::now();
    session.runFor(game0 + seconds);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(wall);
    const double frames = static_cast<double>(session.world().time().frameCount - frames0);
    state.counters["times_real_time"] = (session.world().time().time - game0) / wall;
    state.counters["us_per_frame"] = wall * 1e6 / frames;
}

void BM_HeadlessBotFreshSave(benchmark::State& state) {
    const auto seed = static_cast<uint64_t>(state.range(0));
    for (auto _ : state) {
        const fs::path save = benchDir() / ("fresh-" + std::to_string(seed) + ".db");
        fs::remove(save);
        sp::GameSession session(headless(seed, save, true));
        timeRun(state, session, 1800.0);
    }
}
BENCHMARK(BM_HeadlessBotFreshSave)->ArgName("seed")->DenseRange(1, 3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_HeadlessBoughtOutNoBot(benchmark::State& state) {
    const fs::path save = benchDir() / "bought-out.db";
    if (!fs::exists(save)) {
        // The bot buys everything (about 65 minutes of game time), then the game is closed.
        sp::GameSession buyer(headless(1, save, true));
        while (buyer.world().time().time < 3.0 * 3600.0) {
            buyer.runFor(buyer.world().time().time + 60.0);
            bool left = false;
            for (const sp::BuyPoint* bp : buyer.world().findAll<sp::BuyPoint>()) left = left || !bp->completed();
            if (!left) break;
        }
    }
    for (auto _ : state) {
        const fs::path copy = benchDir() / "bought-out-run.db";
        fs::copy_file(save, copy, fs::copy_options::overwrite_existing);
        sp::GameSession session(headless(2, copy, false));
        timeRun(state, session, 600.0);
    }
}
BENCHMARK(BM_HeadlessBoughtOutNoBot)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
