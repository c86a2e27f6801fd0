// One frame's commit of the game's store (one changed value) against a raw SQLite commit of the
// same change (WAL, synchronous=NORMAL, one UPSERT in its own transaction, a prepared statement),
// timed in turns in the same run; reports both medians and their ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs/PrefStore.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps two databases side by side in a scratch directory named after the process and gives both
// the same new value in each iteration. The two commits are timed back to back, the store's first,
// and each duration goes into its own list. Only the store's time becomes the benchmark's
// iteration time; the raw times appear just in the counters.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // An even count takes the upper middle value: 5000 samples give index 2500.
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_StoreCommitOverRawSqlite(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("sunpetal-bench-commit-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<double> store, raw;
    {
        sp::PrefStore prefs((dir / "prefs.db").string());
        for (int i = 0; i < 12; ++i) prefs.setInt(std::to_string(i) + "PurchaseAmount", 100 * i);
        // Commits the setup values before the loop, so they don't count towards the first timed
        // commit.
        prefs.commitFrame();

        sqlite3* db = nullptr;
        sqlite3_open((dir / "raw.db").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* upsert = nullptr;
        // The table starts empty, so the first iteration inserts the row and later ones update it.
        sqlite3_prepare_v2(db,
                           "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
                           "excluded.value",
                           -1, &upsert, nullptr);
        int32_t money = 0;
        for (auto _ : state) {
            // A new value each time, so that both commits have a real change to write.
            ++money;
            prefs.setInt("MoneyAmount", money);
            auto t0 = Clock::now();
            prefs.commitFrame();
            auto t1 = Clock::now();
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_bind_text(upsert, 1, "MoneyAmount", -1, SQLITE_STATIC);
            sqlite3_bind_int(upsert, 2, money);
            sqlite3_step(upsert);
            // A stepped statement must be reset before its parameters can be bound again.
            sqlite3_reset(upsert);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            auto t2 = Clock::now();
            store.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            raw.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
            // The benchmark library takes seconds here, while the two lists hold microseconds.
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        }
        // The statement goes first, because sqlite3_close refuses to close a connection with
        // unfinalized statements.
        sqlite3_finalize(upsert);
        sqlite3_close(db);
    }
    std::filesystem::remove_all(dir);
    const double s = median(store), r = median(raw);
    state.counters["store_us"] = s;
    state.counters["raw_sqlite_us"] = r;
    state.counters["ratio"] = r > 0 ? s / r : 0.0;
}
BENCHMARK(BM_StoreCommitOverRawSqlite)->Iterations(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
