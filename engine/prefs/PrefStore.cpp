#include "engine/prefs/PrefStore.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <system_error>
#include <thread>
#include <variant>

#include "engine/core/FileKind.h"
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

// While the store cannot write, reopening it for writing is tried this often.
constexpr std::chrono::seconds kWriteRetry{2};

// The files SQLite keeps beside a store; they move with it.
constexpr const char* kCompanions[] = {"-wal", "-journal", "-shm"};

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
        if (!exists(candidate) && !exists(candidate + "-wal") && !exists(candidate + "-journal") &&
            !exists(candidate + "-shm"))
            return candidate;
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

    // The file's exclusive lock for the run (-1: none held).
    int lockFd = -1;
    // The path was refused; nothing was touched and the store is in memory only.
    bool refused = false;
    std::string refusal;
    // Loaded but not writable: changes stay pending and reopening is tried every kWriteRetry.
    bool readOnly = false;
    std::chrono::steady_clock::time_point nextWriteRetry;

    sqlite3* db = nullptr;
    Statement begin, commit, rollback, upsert, deleteOne, deleteAll;
    std::unique_ptr<WalCheckpointer> checkpointer;

    ~Impl() {
        close();
        unlock();
    }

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

    // What opening the file came to.
    enum class Outcome { Ok, ReadOnly, Damaged, Busy, Unreadable };

    static Outcome classify(int rc) {
        // Conditions of the machine (permissions, locks, I/O, memory) say nothing about the
        // file's content: it is never moved aside for them. Everything else SQLite says about a
        // file it opened ("file is not a database", "malformed schema", "unsupported file
        // format") means the content is unusable.
        switch (rc & 0xff) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED: return Outcome::Busy;
            case SQLITE_CANTOPEN:
            case SQLITE_READONLY:
            case SQLITE_PERM:
            case SQLITE_AUTH:
            case SQLITE_IOERR:
            case SQLITE_NOMEM:
            case SQLITE_FULL:
            case SQLITE_NOLFS:
            case SQLITE_INTERRUPT: return Outcome::Unreadable;
            default: return Outcome::Damaged;
        }
    }

    // Refuses the path: one error line, nothing opened or changed, an empty in-memory store.
    void refuse(const std::string& why) {
        refused = true;
        refusal = why;
        Log::error(why);
        close();
        unlock();
        values.clear();
    }

    void unlock() {
        if (lockFd >= 0) ::close(lockFd);
        lockFd = -1;
    }

    enum class Lock { Held, Missing, Busy, NotRegular, Error };

    // Opens the file (creating it when create is set) and takes the exclusive lock that keeps a
    // second copy of the game off it for the whole run, waiting up to kLockWaitSeconds when wait
    // is set. The descriptor stays open until the store closes: closing any descriptor of the
    // file would drop SQLite's own locks on it. O_NONBLOCK: opening a FIFO never hangs.
    Lock lockFile(bool create, bool wait, int& error) {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0), 0644);
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ENOENT)) {
            const int first = errno;
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0 && errno == ENOENT) {
                error = first;
                return Lock::Missing;  // not there and cannot be created
            }
        }
        if (fd < 0) {
            error = errno;
            return Lock::Error;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return Lock::NotRegular;
        }
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int>(kLockWaitSeconds * 1000));
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) break;  // a file system without flock: SQLite's locks still apply
            if (!wait || std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                return Lock::Busy;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        lockFd = fd;
        return Lock::Held;
    }

    // Opens the SQLite connection. immutable: read the main file only, without -wal and -shm
    // (a clean WAL file in a folder that cannot be written).
    int openConnection(bool immutable) {
        int rc;
        if (immutable) {
            std::string uri = "file:";
            for (unsigned char c : path) {
                if (c == '%' || c == '?' || c == '#' || c < 0x21 || c > 0x7e) {
                    char hex[4];
                    std::snprintf(hex, sizeof hex, "%%%02X", c);
                    uri += hex;
                } else {
                    uri += static_cast<char>(c);
                }
            }
            uri += "?immutable=1";
            rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        } else {
            rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        }
        if (db) {
            sqlite3_extended_result_codes(db, 1);
            // While opening, another program's lock is waited for as long as a second copy of
            // the game waits; commits later wait far less (see busyRetry).
            sqlite3_busy_timeout(db, static_cast<int>(kLockWaitSeconds * 1000));
            // Until the file has passed its check, closing must not checkpoint into it: a file
            // that is moved aside stays as it was found.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
        return rc;
    }

    // Opens path, checks and loads it. On Ok the store is ready to write; on ReadOnly the values
    // are loaded and the connection is closed; otherwise nothing is loaded.
    Outcome tryOpen(std::string& reason) {
        Outcome o = openAndCheck(false, reason);
        const int code = lastCode;
        if (o == Outcome::Unreadable && ((code & 0xff) == SQLITE_READONLY || (code & 0xff) == SQLITE_CANTOPEN) &&
            fileKindAt(path + "-wal") == FileKind::Missing) {
            close();
            std::string again;
            if (openAndCheck(true, again) == Outcome::Ok && loadValues(again) == Outcome::Ok) {
                reason = "the folder cannot be written";
                o = Outcome::ReadOnly;
            }
        } else if (o == Outcome::Ok) {
            o = loadValues(reason);
            if (o == Outcome::Ok)
                o = sqlite3_db_readonly(db, "main") == 1 ? Outcome::ReadOnly : prepareWriting(reason);
        }
        if (o == Outcome::ReadOnly) {
            if (reason.empty()) reason = "the file or its folder is read-only";
            close();
            readOnly = true;
            nextWriteRetry = std::chrono::steady_clock::now() + kWriteRetry;
            return o;
        }
        if (o != Outcome::Ok) {
            close();
            values.clear();
        }
        return o;
    }

    int lastCode = SQLITE_OK;

    Outcome failWith(std::string& reason) {
        reason = lastError();
        lastCode = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
        return classify(lastCode);
    }

    Outcome openAndCheck(bool immutable, std::string& reason) {
        lastCode = SQLITE_OK;
        const int rc = openConnection(immutable);
        if (rc != SQLITE_OK) {
            reason = lastError();
            lastCode = rc;
            return classify(rc);
        }
        Statement check;
        if (!check.prepare(db, "PRAGMA integrity_check")) return failWith(reason);
        const int step = sqlite3_step(check.get());
        if (step == SQLITE_DONE) {
            reason = "integrity check gave no verdict";
            return Outcome::Damaged;
        }
        if (step != SQLITE_ROW) return failWith(reason);
        std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        if (verdict != "ok") {
            reason = "integrity check: " + verdict;
            return Outcome::Damaged;
        }
        return Outcome::Ok;
    }

    Outcome loadValues(std::string& reason) {
        Statement has;
        if (!has.prepare(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'")) return failWith(reason);
        int rc = sqlite3_step(has.get());
        if (rc == SQLITE_DONE) return Outcome::Ok;  // a new, empty file
        if (rc != SQLITE_ROW) return failWith(reason);
        Statement select;
        if (!select.prepare(db, "SELECT key, value FROM prefs")) {
            // A database, but not one of ours: kept aside like a damaged one.
            reason = lastError();
            return Outcome::Damaged;
        }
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
        if (rc != SQLITE_DONE) return failWith(reason);
        return Outcome::Ok;
    }

    // Makes the open connection ready to commit: WAL, the table, a probe that the file and its
    // folder take writes, the statements, the checkpointer. ReadOnly when writes cannot land.
    Outcome prepareWriting(std::string& reason) {
        auto fail = [&] {
            const Outcome o = failWith(reason);
            if (o == Outcome::Busy) return o;
            return Outcome::ReadOnly;  // a healthy file that takes no writes is played, never moved aside
        };
        Statement mode;
        if (!mode.prepare(db, "PRAGMA journal_mode=WAL")) return fail();
        const int rc = sqlite3_step(mode.get());
        if (rc != SQLITE_ROW) return fail();
        const bool wal = std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0))) == "wal";
        mode.finalize();
        // NORMAL: see the class comment (process crashes lose nothing; no fsync per frame).
        if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
        // The probe writes a row and rolls it back: the journal (or WAL) must be creatable and
        // the file writable, and another program's write lock is met here rather than later.
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
        const bool probed = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) == SQLITE_OK &&
                            sqlite3_exec(db, "SAVEPOINT probe", nullptr, nullptr, nullptr) == SQLITE_OK &&
                            sqlite3_exec(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(x'01', 0)", nullptr,
                                         nullptr, nullptr) == SQLITE_OK &&
                            sqlite3_exec(db, "ROLLBACK TO probe", nullptr, nullptr, nullptr) == SQLITE_OK &&
                            sqlite3_exec(db, "RELEASE probe", nullptr, nullptr, nullptr) == SQLITE_OK &&
                            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!probed) {
            const Outcome o = fail();
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return o;
        }

        if (!begin.prepare(db, "BEGIN IMMEDIATE") || !commit.prepare(db, "COMMIT") ||
            !rollback.prepare(db, "ROLLBACK") || !upsert.prepare(db, kUpsert) ||
            !deleteOne.prepare(db, kDeleteOne) || !deleteAll.prepare(db, kDeleteAll))
            return fail();

        sqlite3_busy_handler(db, &busyRetry, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        if (wal) {
            // No automatic checkpoints on this connection: they would run inside commitFrame().
            sqlite3_wal_autocheckpoint(db, 0);
            checkpointer = std::make_unique<WalCheckpointer>(path, kCheckpointPages);
            sqlite3_wal_hook(db, &Impl::walHook, this);
        } else {
            Log::error("Preference store " + path + " could not switch to WAL mode; using the rollback journal");
        }
        return Outcome::Ok;
    }

    // Moves the file and its companions to a free name beside it. Returns the new name of the
    // main file, or "" (with the reason in error) when the main file could not move.
    std::string moveAside(std::string& error) {
        std::error_code ec;
        const std::string target = freeDamagedName(path);
        // The main file first: if it cannot move, nothing is touched.
        if (exists(path)) {
            fs::rename(path, target, ec);
            if (ec) {
                error = ec.message();
                return "";
            }
        }
        for (const char* suffix : kCompanions) {
            if (exists(path + suffix)) fs::rename(path + suffix, target + suffix, ec);
        }
        return target;
    }

    void startUnsaved(const std::string& why) {
        readOnly = true;
        nextWriteRetry = std::chrono::steady_clock::now() + kWriteRetry;
        Log::error("Preference store " + path + " cannot be written (" + why + "); playing on, but progress is not being saved");
    }

    void open() {
        std::error_code ec;
        fs::path parent = fs::path(path).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);

        // Only a regular file, or nothing, is ours to open, move aside or create.
        for (const char* suffix : {"", "-wal", "-journal", "-shm"}) {
            const FileKind kind = fileKindAt(path + suffix);
            if (kind != FileKind::Missing && kind != FileKind::Regular) {
                refuse("Preference store " + path + suffix + " is " + describeFileKind(kind) +
                       ", not a save file; nothing was written");
                return;
            }
        }
        // A journal without its main file holds progress that SQLite would throw away.
        if (!exists(path) && (exists(path + "-wal") || exists(path + "-journal"))) {
            const std::string journal = path + (exists(path + "-wal") ? "-wal" : "-journal");
            std::string error;
            const std::string target = moveAside(error);
            if (target.empty()) {
                refuse("Preference store " + journal + " has no main file and could not be moved aside (" + error +
                       "); nothing was written");
                return;
            }
            movedAside = target;
            Log::error("Preference store " + path + " cannot be used (its journal " + journal +
                       " has no main file); moved it to " + target + journal.substr(path.size()) +
                       " and starting empty");
        }

        for (int attempt = 0;; ++attempt) {
            int error = 0;
            switch (lockFile(true, attempt == 0, error)) {
                case Lock::Held: break;
                case Lock::Busy: refuse("another copy of the game is using " + path); return;
                case Lock::NotRegular:
                    refuse("Preference store " + path + " is not a regular file; nothing was written");
                    return;
                case Lock::Error:
                    refuse("Preference store " + path + " cannot be opened (" + std::strerror(error) +
                           "); nothing was written");
                    return;
                case Lock::Missing: startUnsaved(std::strerror(error)); return;
            }
            std::string reason;
            switch (tryOpen(reason)) {
                case Outcome::Ok: return;
                case Outcome::ReadOnly: startUnsaved(reason); return;
                case Outcome::Busy:
                    refuse("Preference store " + path + " is locked by another program (" + reason +
                           "); nothing was written");
                    return;
                case Outcome::Unreadable:
                    refuse("Preference store " + path + " cannot be read (" + reason + "); nothing was written");
                    return;
                case Outcome::Damaged: break;
            }
            if (attempt > 0) {
                refuse("Preference store " + path + " cannot be used (" + reason + ") even after starting anew");
                return;
            }
            unlock();
            std::string error2;
            const std::string target = moveAside(error2);
            if (target.empty()) {
                refuse("Preference store " + path + " cannot be used (" + reason + ") and could not be moved aside (" +
                       error2 + "); nothing was written");
                return;
            }
            movedAside = target;
            Log::error("Preference store " + path + " cannot be used (" + reason + "); moved it to " + target +
                       " and starting empty");
        }
    }

    // While read-only: every kWriteRetry, tries to reopen the file for writing (the disk may
    // have been remounted, the permissions fixed). Returns true when writing works again.
    bool tryResume() {
        const auto now = std::chrono::steady_clock::now();
        if (now < nextWriteRetry) return false;
        nextWriteRetry = now + kWriteRetry;
        int error = 0;
        if (lockFd < 0 && lockFile(true, false, error) != Lock::Held) return false;
        std::string reason;
        if (openConnection(false) != SQLITE_OK || sqlite3_db_readonly(db, "main") == 1 ||
            prepareWriting(reason) != Outcome::Ok) {
            close();
            return false;
        }
        readOnly = false;
        Log::info("Preference store " + path + " can be written again; saving resumed");
        return true;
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
        if (readOnly && !tryResume()) return;  // the changes stay pending
        if (db == nullptr) {  // in memory only
            clearAll = false;
            pending.clear();
            return;
        }
        int rc = write();
        if (rc != SQLITE_OK) {
            if (!failureLogged) {
                Log::error("Preference store " + path + ": writing failed (" + sqlite3_errstr(rc) +
                           "); progress is not being saved, the changes stay pending");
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
    // An in-memory store is asked for by the constructor without a path, never by an empty one.
    if (path.empty())
        impl_->refuse("Preference store: an empty path names no file; nothing was written");
    else
        impl_->open();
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

std::vector<PrefStore::Entry> PrefStore::entries() const {
    std::vector<Entry> out;
    for (const auto& [key, value] : impl_->values) {
        Entry e;
        e.key = key;
        if (const auto* n = std::get_if<int32_t>(&value)) {
            e.kind = Entry::Kind::Int;
            e.number = *n;
        } else if (const auto* t = std::get_if<std::string>(&value)) {
            e.kind = Entry::Kind::Text;
            e.text = *t;
        }
        out.push_back(std::move(e));
    }
    return out;
}

void PrefStore::setEntries(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        if (e.kind == Entry::Kind::Int)
            impl_->set(e.key, e.number);
        else if (e.kind == Entry::Kind::Text)
            impl_->set(e.key, e.text);
        else
            impl_->set(e.key, std::monostate{});
    }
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

bool PrefStore::refused() const { return impl_->refused; }

const std::string& PrefStore::refusal() const { return impl_->refusal; }

bool PrefStore::saving() const {
    return !impl_->refused && !impl_->readOnly && !impl_->failureLogged && (impl_->db || impl_->path.empty());
}

uint64_t PrefStore::checkpointsDone() const {
    return impl_->checkpointer ? impl_->checkpointer->checkpointsDone() : 0;
}

std::string PrefStore::defaultPath(std::string_view folder) {
    const std::string inFolder = std::string(folder) + "/prefs.db";
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/" + inFolder;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/" + inFolder;
    return inFolder;
}

}  // namespace sp
