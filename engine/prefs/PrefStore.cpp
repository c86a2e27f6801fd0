#include "engine/prefs/PrefStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <system_error>
#include <thread>
#include <variant>

#include "engine/core/Log.h"
#include "engine/prefs/WalCheckpointer.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

// monostate: the file holds a value of another kind under this key (it exists, reads as fallback).
using Value = std::variant<std::monostate, int32_t, std::string>;

// The value column has no declared type, so SQLite keeps integers as integers and texts as texts.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kDeleteOne = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";

// A commit waits at most this long for a lock held by another connection: our checkpointer's
// short catch-up (well under a millisecond) or another process on the same file. Past it, the
// commit fails and its changes stay pending for the next frame. Retries come every 50 us, not
// after SQLite's default sleeps of 1 ms and more.
constexpr int kBusyRetryMicros = 50;
constexpr int kBusyTimeoutMicros = 100'000;

int busyRetry(void*, int attempts) {
    if (static_cast<long>(attempts) * kBusyRetryMicros >= kBusyTimeoutMicros) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(kBusyRetryMicros));
    return 1;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// A name next to path that is free for the file and its -wal and -shm companions.
std::string freeDamagedName(const std::string& path) {
    const std::string base = path + ".damaged-" + timestamp();
    for (int n = 1;; ++n) {
        std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        if (!exists(candidate) && !exists(candidate + "-wal") && !exists(candidate + "-shm")) return candidate;
    }
}

class Statement {
public:
    Statement() = default;
    ~Statement() { finalize(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepare(sqlite3* db, const char* sql) {
        finalize();
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) == SQLITE_OK;
    }
    void finalize() {
        sqlite3_finalize(stmt_);  // a no-op on nullptr
        stmt_ = nullptr;
    }
    sqlite3_stmt* get() const { return stmt_; }
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs one statement without rows to completion; SQLITE_DONE comes back as SQLITE_OK.
int runToDone(Statement& s) {
    int rc = sqlite3_step(s.get());
    s.reset();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

void bindKey(Statement& s, const std::string& key) {
    sqlite3_bind_text(s.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

}  // namespace

struct PrefStore::Impl {
    std::string path;
    std::string movedAside;
    std::map<std::string, Value, std::less<>> values;

    // Changes since the last successful commit: a delete-all first (when clearAll), then the
    // latest state of each touched key (nullopt = deleted).
    bool clearAll = false;
    std::map<std::string, std::optional<Value>, std::less<>> pending;
    bool failureLogged = false;

    sqlite3* db = nullptr;
    Statement begin, commit, rollback, upsert, deleteOne, deleteAll;
    std::unique_ptr<WalCheckpointer> checkpointer;

    ~Impl() { close(); }

    void close() {
        checkpointer.reset();  // joins the thread before its file's main connection goes away
        begin.finalize();
        commit.finalize();
        rollback.finalize();
        upsert.finalize();
        deleteOne.finalize();
        deleteAll.finalize();
        sqlite3_close(db);
        db = nullptr;
    }

    std::string lastError() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    static int walHook(void* self, sqlite3*, const char*, int pages) {
        auto* impl = static_cast<Impl*>(self);
        if (impl->checkpointer) impl->checkpointer->walGrew(pages);
        return SQLITE_OK;
    }

    // Opens path and loads it. On failure, returns false with the reason and leaves db closed;
    // busy is set when the file is only locked by someone else (not damaged).
    bool tryOpen(std::string& reason, bool& busy) {
        busy = false;
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) rc = load(reason);
        else reason = lastError();
        if (rc == SQLITE_OK) return true;
        busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
        close();
        values.clear();
        return false;
    }

    int load(std::string& reason) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_handler(db, &busyRetry, nullptr);
        // Until the file has passed its check, closing must not checkpoint into it: a file
        // that is moved aside stays as it was found.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

        Statement check;
        if (!check.prepare(db, "PRAGMA integrity_check")) {
            reason = lastError();
            return sqlite3_errcode(db);
        }
        int rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) {
            reason = lastError();
            return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
        }
        std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        if (verdict != "ok") {
            reason = "integrity check: " + verdict;
            return SQLITE_CORRUPT;
        }
        check.finalize();

        // The file's integrity is known now; from here on, failures are reported as they are.
        auto fail = [&] {
            reason = lastError();
            return sqlite3_extended_errcode(db);
        };
        Statement mode;
        if (!mode.prepare(db, "PRAGMA journal_mode=WAL") || sqlite3_step(mode.get()) != SQLITE_ROW) return fail();
        bool wal = std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0))) == "wal";
        mode.finalize();
        // NORMAL: see the class comment (process crashes lose nothing; no fsync per frame).
        if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
        if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) return fail();

        Statement select;
        if (!select.prepare(db, "SELECT key, value FROM prefs")) return fail();
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
            sqlite3_stmt* s = select.get();
            std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
            Value value;
            if (sqlite3_column_type(s, 1) == SQLITE_INTEGER) {
                sqlite3_int64 v = sqlite3_column_int64(s, 1);
                if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
                    value = static_cast<int32_t>(v);
            } else if (sqlite3_column_type(s, 1) == SQLITE_TEXT) {
                value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                                    sqlite3_column_bytes(s, 1));
            }
            values.insert_or_assign(std::move(key), std::move(value));
        }
        if (rc != SQLITE_DONE) return fail();

        if (!begin.prepare(db, "BEGIN IMMEDIATE") || !commit.prepare(db, "COMMIT") ||
            !rollback.prepare(db, "ROLLBACK") || !upsert.prepare(db, kUpsert) ||
            !deleteOne.prepare(db, kDeleteOne) || !deleteAll.prepare(db, kDeleteAll))
            return fail();

        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        if (wal) {
            // No automatic checkpoints on this connection: they would run inside commitFrame().
            sqlite3_wal_autocheckpoint(db, 0);
            checkpointer = std::make_unique<WalCheckpointer>(path, kCheckpointPages);
            sqlite3_wal_hook(db, &Impl::walHook, this);
        } else {
            Log::error("Preference store " + path + " could not switch to WAL mode; using the rollback journal");
        }
        return SQLITE_OK;
    }

    void open() {
        std::error_code ec;
        fs::path parent = fs::path(path).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);

        std::string reason;
        bool busy = false;
        if (tryOpen(reason, busy)) return;
        if (busy) {
            Log::error("Preference store " + path + " is locked by another process (" + reason +
                       "); preferences are kept in memory only");
            return;
        }
        if (exists(path) || exists(path + "-wal") || exists(path + "-shm")) {
            std::string target = freeDamagedName(path);
            // The main file first: if it cannot move, nothing is touched.
            fs::rename(path, target, ec);
            if (ec && exists(path)) {
                Log::error("Preference store " + path + " cannot be used (" + reason + ") and could not be moved to " +
                           target + " (" + ec.message() + "); preferences are kept in memory only");
                return;
            }
            for (const char* suffix : {"-wal", "-shm"}) {
                if (exists(path + suffix)) fs::rename(path + suffix, target + suffix, ec);
            }
            movedAside = target;
            Log::error("Preference store " + path + " cannot be used (" + reason + "); moved it to " + target +
                       " and starting empty");
        }
        std::string again;
        if (!tryOpen(again, busy)) {
            Log::error("Preference store " + path + " cannot be opened (" + again +
                       "); preferences are kept in memory only");
        }
    }

    // Writes clearAll and pending in one transaction. Returns the failing SQLite code or SQLITE_OK.
    int write() {
        int rc = runToDone(begin);
        if (rc != SQLITE_OK) return rc;
        if (clearAll) rc = runToDone(deleteAll);
        for (auto it = pending.begin(); rc == SQLITE_OK && it != pending.end(); ++it) {
            const auto& [key, change] = *it;
            if (!change) {
                bindKey(deleteOne, key);
                rc = runToDone(deleteOne);
                continue;
            }
            bindKey(upsert, key);
            if (const auto* i = std::get_if<int32_t>(&*change)) {
                sqlite3_bind_int(upsert.get(), 2, *i);
            } else if (const auto* t = std::get_if<std::string>(&*change)) {
                sqlite3_bind_text(upsert.get(), 2, t->data(), static_cast<int>(t->size()), SQLITE_STATIC);
            }
            rc = runToDone(upsert);
        }
        if (rc == SQLITE_OK) rc = runToDone(commit);
        if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) runToDone(rollback);
        return rc;
    }

    void commitFrame() {
        if (!clearAll && pending.empty()) return;
        if (db == nullptr) {  // in memory only
            clearAll = false;
            pending.clear();
            return;
        }
        int rc = write();
        if (rc != SQLITE_OK) {
            if (!failureLogged) {
                Log::error("Preference store " + path + ": writing failed (" + sqlite3_errstr(rc) +
                           "); the changes stay pending");
                failureLogged = true;
            }
            return;
        }
        failureLogged = false;
        clearAll = false;
        pending.clear();
    }

    void set(std::string_view key, Value value) {
        values.insert_or_assign(std::string(key), value);
        pending.insert_or_assign(std::string(key), std::move(value));
    }
};

PrefStore::PrefStore(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    if (!path.empty()) impl_->open();
}

PrefStore::PrefStore() : impl_(std::make_unique<Impl>()) {}

PrefStore::~PrefStore() { commitFrame(); }

int32_t PrefStore::getInt(std::string_view key, int32_t fallback) const {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return fallback;
    const auto* v = std::get_if<int32_t>(&it->second);
    return v ? *v : fallback;
}

std::string PrefStore::getString(std::string_view key, std::string_view fallback) const {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return std::string(fallback);
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(fallback);
}

bool PrefStore::hasKey(std::string_view key) const { return impl_->values.find(key) != impl_->values.end(); }

void PrefStore::setInt(std::string_view key, int32_t value) { impl_->set(key, value); }

void PrefStore::setString(std::string_view key, std::string_view value) { impl_->set(key, std::string(value)); }

void PrefStore::deleteKey(std::string_view key) {
    auto it = impl_->values.find(key);
    if (it != impl_->values.end()) impl_->values.erase(it);
    impl_->pending.insert_or_assign(std::string(key), std::nullopt);
}

void PrefStore::deleteAll() {
    impl_->values.clear();
    impl_->pending.clear();
    impl_->clearAll = true;
}

void PrefStore::commitFrame() { impl_->commitFrame(); }

const std::string& PrefStore::path() const { return impl_->path; }

const std::string& PrefStore::movedAsidePath() const { return impl_->movedAside; }

uint64_t PrefStore::checkpointsDone() const {
    return impl_->checkpointer ? impl_->checkpointer->checkpointsDone() : 0;
}

std::string PrefStore::defaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/sunpetal-diner/prefs.db";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/sunpetal-diner/prefs.db";
    return "sunpetal-diner/prefs.db";
}

}  // namespace sp
