// Cost of one frame's commit with one changed value, over enough frames in a row that the
// background WAL checkpoints fall inside the measurement. Reports the median and the 99th
// percentile per commit as counters (microseconds).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs/PrefStore.h"

namespace {

void BM_CommitOneChange(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("sunpetal-bench-prefs-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::vector<double> micros;
    uint64_t checkpoints = 0;
    uintmax_t walBytes = 0;
    const std::string path = (dir / "prefs.db").string();
    {
        sp::PrefStore store(path);
        // A realistic store: the game's keys for a dozen buy points and the waiter station.
        for (int i = 0; i < 12; ++i) {
            store.setInt(std::to_string(i) + "PurchaseAmount", 100 * i);
            store.setString(std::to_string(i) + "Unlocked", "True");
        }
        store.setInt("1WaiterSpawnerBuyAmount", 50);
        store.setInt("1WaitersCount", 0);
        store.commitFrame();

        micros.reserve(static_cast<size_t>(state.max_iterations));
        int32_t money = 0;
        for (auto _ : state) {
            store.setInt("MoneyAmount", ++money);
            auto start = std::chrono::steady_clock::now();
            store.commitFrame();
            auto end = std::chrono::steady_clock::now();
            double seconds = std::chrono::duration<double>(end - start).count();
            state.SetIterationTime(seconds);
            micros.push_back(seconds * 1e6);
        }
        checkpoints = store.checkpointsDone();
        std::error_code ec;
        walBytes = std::filesystem::file_size(path + "-wal", ec);
    }
    std::filesystem::remove_all(dir);

    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[static_cast<size_t>(q * static_cast<double>(micros.size() - 1))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
    state.counters["checkpoints"] = static_cast<double>(checkpoints);
    state.counters["wal_kib_at_end"] = static_cast<double>(walBytes) / 1024.0;
}
BENCHMARK(BM_CommitOneChange)->Iterations(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
