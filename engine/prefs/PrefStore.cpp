#include "engine/prefs/PrefStore.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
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
#include <vector>

#include "engine/core/FileKind.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefEntries.h"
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

// A checkpoint the commit path asks for waits at most this long for the background thread's
// checkpoint to end.
constexpr std::chrono::milliseconds kCheckpointWait{500};

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Size of the file at path; 0 when there is none.
uintmax_t sizeOf(const std::string& path) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// True when the last part of path names a folder rather than a file: "dir/", "dir/.", "..".
bool namesAFolder(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    return name.empty() || name == "." || name == "..";
}

// A URI that opens path read-only and immutable: SQLite then reads the main file only and
// creates, locks and changes nothing beside it.
std::string immutableUri(const std::string& path) {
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
    return uri + "?immutable=1";
}

// True when no other process holds a lock on the file at path (SQLite's connections to a
// database hold one on its -shm file while they live). Our own process must hold none.
bool nobodyElseLocks(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool free = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
    ::close(fd);
    return free;
}

// A -wal or -shm file beside path that this process cannot open for writing makes every writer
// fall back to reading (an earlier read-only run may have left it so: SQLite gives them the main
// file's mode). One we own gets its owner's write permission back; a -shm file of another user,
// SQLite's scratch index that any writer rebuilds, is removed while no process uses it. A -wal
// file of another user holds progress and is left alone. Call only while this process has no
// connection open on the file.
void makeCompanionsWritable(const std::string& path) {
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string companion = path + suffix;
        struct stat st {};
        if (::lstat(companion.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::access(companion.c_str(), W_OK) == 0) continue;
        if (st.st_uid == ::geteuid()) {
            ::chmod(companion.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR);
        } else if (std::string_view(suffix) == "-shm" && nobodyElseLocks(companion)) {
            ::unlink(companion.c_str());
        }
    }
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
    // The code of the failing commit (SQLITE_OK while commits succeed) and, for a full disk or
    // an I/O error, when to try again.
    int writeFailure = SQLITE_OK;
    std::chrono::steady_clock::time_point nextWriteAttempt;
    // commitFrame() writes at most once per commitInterval (zero: at every call); when the
    // last write was started.
    std::chrono::steady_clock::duration commitInterval{0};
    std::chrono::steady_clock::time_point lastCommitStart;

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

    static int walHook(void* self, sqlite3* connection, const char*, int pages) {
        auto* impl = static_cast<Impl*>(self);
        if (pages >= impl->nextWalLimit) {
            // The background thread has fallen far behind (commits back to back on a slow disk):
            // checkpoint here rather than let the WAL grow on. The commit itself is done and its
            // lock released. When another program's reader keeps the WAL from starting over,
            // the next try waits until the WAL has grown by another threshold.
            impl->nextWalLimit = impl->checkpointNow(connection) == SQLITE_OK ? kWalLimitPages : pages + kCheckpointPages;
            return SQLITE_OK;
        }
        if (pages < kWalLimitPages) impl->nextWalLimit = kWalLimitPages;
        if (impl->checkpointer) impl->checkpointer->walGrew(pages, pages % 4 == 0 && impl->lowOnSpace(pages));
        return SQLITE_OK;
    }

    // Bytes of one WAL frame (a page and its header); set when writing starts.
    int pageBytes = 4096 + 24;

    // True when a WAL of this many pages takes more than a quarter of the disk space still free:
    // it must start over before it takes the space that checkpoints need to grow the file.
    bool lowOnSpace(int pages) const {
        struct statvfs disk {};
        if (::statvfs(path.c_str(), &disk) != 0) return false;
        const auto free = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
        return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageBytes) * 4 > free;
    }

    // WAL length at which a commit checkpoints by itself (kWalLimitPages unless that failed).
    int nextWalLimit = kWalLimitPages;

    // A TRUNCATE checkpoint on the store's connection: the WAL is copied into the database and
    // emptied, giving its disk space back. While the background thread runs a checkpoint of its
    // own, SQLite answers busy at once (without the busy handler): waits up to kCheckpointWait
    // for it to end. The busy handler covers the short waits for the write lock and readers.
    static int checkpointNow(sqlite3* connection) {
        const auto deadline = std::chrono::steady_clock::now() + kCheckpointWait;
        for (;;) {
            const int rc = sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            if ((rc & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) return rc;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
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
    // is set; on Held, fd is the locked descriptor. It stays open until the store closes:
    // closing any descriptor of the file would drop SQLite's own locks on it. O_NONBLOCK:
    // opening a FIFO never hangs.
    // A copy of the game changes what is at the path only while it holds the lock on the file
    // there (it moves a damaged file aside and creates the new one before letting go of the
    // old). So a lock won on a file that is no longer the one at the path came too late: it is
    // given up and the file now at the path is locked instead.
    Lock lockFile(bool create, bool wait, int& error, int& fd) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int>(kLockWaitSeconds * 1000));
        for (;;) {
            fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0), 0644);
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
            struct stat held {};
            if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
                ::close(fd);
                fd = -1;
                return Lock::NotRegular;
            }
            while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                if (errno == EINTR) continue;
                if (errno != EWOULDBLOCK) break;  // a file system without flock: SQLite's locks still apply
                if (!wait || std::chrono::steady_clock::now() >= deadline) {
                    ::close(fd);
                    fd = -1;
                    return Lock::Busy;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            struct stat current {};
            if (::stat(path.c_str(), &current) == 0 && current.st_dev == held.st_dev && current.st_ino == held.st_ino)
                return Lock::Held;
            // Moved away while we waited: whoever moved it holds the file now at the path.
            ::close(fd);
            fd = -1;
            if (!wait || std::chrono::steady_clock::now() >= deadline) return Lock::Busy;
        }
    }

    // Opens the SQLite connection. immutable: read the main file only, without -wal and -shm
    // (a clean WAL file in a folder that cannot be written).
    int openConnection(bool immutable) {
        int rc;
        if (immutable) {
            rc = sqlite3_open_v2(immutableUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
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

    // True when there is no progress beside the main file for SQLite to recover: no -wal or
    // -journal file with content.
    bool journalsEmpty() const { return sizeOf(path + "-wal") == 0 && sizeOf(path + "-journal") == 0; }

    // Opens path, checks and loads it. On Ok the store is ready to write; on ReadOnly the values
    // are loaded and the connection is closed; otherwise nothing is loaded.
    Outcome tryOpen(std::string& reason) {
        Outcome o;
        if (::access(path.c_str(), W_OK) != 0 && journalsEmpty()) {
            // A file this process cannot write, with nothing beside it to recover: read the main
            // file alone. A normal connection would leave -wal and -shm files beside it with the
            // file's read-only mode, which no later writer could open.
            o = openAndCheck(true, reason);
            if (o == Outcome::Ok) o = loadValues(reason);
            if (o == Outcome::Ok) {
                reason = "the file is read-only";
                o = Outcome::ReadOnly;
            }
        } else {
            makeCompanionsWritable(path);
            o = openAndCheck(false, reason);
            const int code = lastCode;
            if (o == Outcome::Unreadable &&
                ((code & 0xff) == SQLITE_READONLY || (code & 0xff) == SQLITE_CANTOPEN) && journalsEmpty()) {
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
        }
        if (o == Outcome::ReadOnly) {
            if (reason.empty()) reason = "the file or its folder is read-only";
            close();
            makeCompanionsWritable(path);  // whatever this connection created beside the file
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

    // Whose file it is, judged from its header and schema without changing anything: Ours for
    // the store's own files, an empty file and an unmarked file that holds nothing or exactly
    // the store's table; Foreign (with the reason) for any other SQLite database; Unknown when it
    // cannot be read as one (the integrity check then decides).
    enum class Owner { Ours, Foreign, Unknown };

    Owner owner(std::string& why) {
        char header[100];
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return Owner::Unknown;
        const ssize_t n = ::pread(fd, header, sizeof header, 0);
        ::close(fd);
        if (n == 0) return Owner::Ours;  // a new file
        if (n != static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
            return Owner::Unknown;
        // With nothing beside the file to recover, read it immutable (nothing is created beside
        // it); else SQLite must see the journal, and closing this connection checkpoints nothing.
        const bool immutable = journalsEmpty();
        Owner verdict = Owner::Unknown;
        if (openConnection(immutable) == SQLITE_OK) verdict = judgeSchema(why);
        close();
        return verdict;
    }

    Owner judgeSchema(std::string& why) {
        Statement id;
        if (!id.prepare(db, "PRAGMA application_id") || sqlite3_step(id.get()) != SQLITE_ROW) return Owner::Unknown;
        const int32_t applicationId = sqlite3_column_int(id.get(), 0);
        id.finalize();
        if (applicationId == kApplicationId) return Owner::Ours;
        if (applicationId != 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", static_cast<uint32_t>(applicationId));
            why = std::string("its application id is ") + hex;
            return Owner::Foreign;
        }
        // Unmarked: the files of earlier versions hold exactly the prefs table.
        Statement schema;
        if (!schema.prepare(db, "SELECT type, name FROM sqlite_schema ORDER BY name")) return Owner::Unknown;
        std::vector<std::string> others;
        bool prefs = false;
        int rc;
        while ((rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 0));
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 1));
            if (type == "table" && name == "prefs")
                prefs = true;
            else
                others.push_back(type + " \"" + name + "\"");
        }
        if (rc != SQLITE_DONE) return Owner::Unknown;
        if (!others.empty()) {
            why = "it holds the " + others.front() + (others.size() > 1 ? " and more" : "");
            return Owner::Foreign;
        }
        if (prefs && !prefsTableHasOurShape()) {
            why = "its prefs table is not this store's";
            return Owner::Foreign;
        }
        return Owner::Ours;
    }

    // The prefs table as kCreateTable makes it: key TEXT PRIMARY KEY NOT NULL, value (no type),
    // WITHOUT ROWID, nothing else.
    bool prefsTableHasOurShape() {
        Statement columns;
        if (!columns.prepare(db, "SELECT name, type, \"notnull\", dflt_value IS NULL, pk, hidden "
                                 "FROM pragma_table_xinfo('prefs') ORDER BY cid"))
            return false;
        struct Column {
            const char* name;
            const char* type;
            int notNull, pk;
        };
        const Column expected[] = {{"key", "TEXT", 1, 1}, {"value", "", 0, 0}};
        size_t n = 0;
        while (sqlite3_step(columns.get()) == SQLITE_ROW) {
            sqlite3_stmt* c = columns.get();
            if (n >= std::size(expected)) return false;
            const Column& e = expected[n++];
            if (std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(c, 0))) != e.name ||
                std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(c, 1))) != e.type ||
                sqlite3_column_int(c, 2) != e.notNull || sqlite3_column_int(c, 3) != 1 ||
                sqlite3_column_int(c, 4) != e.pk || sqlite3_column_int(c, 5) != 0)
                return false;
        }
        if (n != std::size(expected)) return false;
        Statement table;
        return table.prepare(db, "SELECT wr, strict FROM pragma_table_list('prefs') WHERE schema = 'main'") &&
               sqlite3_step(table.get()) == SQLITE_ROW && sqlite3_column_int(table.get(), 0) == 1 &&
               sqlite3_column_int(table.get(), 1) == 0;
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
        // SQLite's own reading of the schema, not the text of its rows: a schema row whose type
        // reads "tAble" is still the table, and its values must not look like a new, empty save.
        if (!has.prepare(db, "SELECT 1 FROM pragma_table_list('prefs') WHERE schema = 'main' AND type = 'table'"))
            return failWith(reason);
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

    // The integer a PRAGMA answers (fallback when it answers nothing).
    int pragmaInt(const char* sql, int fallback) {
        Statement s;
        if (!s.prepare(db, sql) || sqlite3_step(s.get()) != SQLITE_ROW) return fallback;
        return sqlite3_column_int(s.get(), 0);
    }

    bool marked() { return pragmaInt("PRAGMA application_id", 0) == kApplicationId; }

    // Makes the open connection ready to commit: WAL, the table and the mark, a probe that the file and its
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
        // The table and the store's mark go in together: a file never holds one without the other.
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
        const std::string mark = "PRAGMA application_id = " + std::to_string(kApplicationId);
        const bool probed = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) == SQLITE_OK &&
                            (marked() || sqlite3_exec(db, mark.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) &&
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
            // Whenever the WAL starts over, its file is cut back to the checkpoint threshold, so
            // one long stretch does not keep its disk space for the rest of the run.
            const std::string limit =
                "PRAGMA journal_size_limit = " + std::to_string(kCheckpointPages * pragmaInt("PRAGMA page_size", 4096));
            sqlite3_exec(db, limit.c_str(), nullptr, nullptr, nullptr);
            // The file starts with every page it has (a new file's table is in the WAL so far):
            // a later checkpoint then needs new disk space only for pages the table gains, and
            // a WAL that fills the disk can still be emptied into the file.
            checkpointNow(db);
            pageBytes = pragmaInt("PRAGMA page_size", 4096) + 24;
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
        // "dir/" or "dir/.." names no file: nothing is created for it, not even its folders.
        if (namesAFolder(path)) {
            refuse("Preference store " + path + " names a folder, not a file; nothing was written");
            return;
        }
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

        if (!lock(true)) return;
        for (int attempt = 0;; ++attempt) {
            std::string reason;
            if (owner(reason) == Owner::Foreign) {
                refuse("Preference store " + path + " is another program's SQLite database (" + reason +
                       "); it was left as it is and nothing was written");
                return;
            }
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
            // The damaged file stays locked until its replacement is: a copy of the game waiting
            // for it must never find the path free in between.
            const int damagedFd = lockFd;
            lockFd = -1;
            std::string error;
            const std::string target = moveAside(error);
            if (target.empty()) {
                lockFd = damagedFd;
                refuse("Preference store " + path + " cannot be used (" + reason + ") and could not be moved aside (" +
                       error + "); nothing was written");
                return;
            }
            movedAside = target;
            Log::error("Preference store " + path + " cannot be used (" + reason + "); moved it to " + target +
                       " and starting empty");
            const bool locked = lock(false);
            ::close(damagedFd);
            if (!locked) return;
        }
    }

    // Takes the file's lock (see lockFile), creating the file when it is missing, waiting for
    // another holder when wait is set; refuses the path (or starts unsaved) when that fails.
    bool lock(bool wait) {
        int error = 0;
        switch (lockFile(true, wait, error, lockFd)) {
            case Lock::Held: return true;
            case Lock::Busy: refuse("another copy of the game is using " + path); return false;
            case Lock::NotRegular:
                refuse("Preference store " + path + " is not a regular file; nothing was written");
                return false;
            case Lock::Error:
                refuse("Preference store " + path + " cannot be opened (" + std::strerror(error) +
                       "); nothing was written");
                return false;
            case Lock::Missing: startUnsaved(std::strerror(error)); return false;
        }
        return false;
    }

    // While read-only: every kWriteRetry, tries to reopen the file for writing (the disk may
    // have been remounted, the permissions fixed). Returns true when writing works again.
    bool tryResume() {
        const auto now = std::chrono::steady_clock::now();
        if (now < nextWriteRetry) return false;
        nextWriteRetry = now + kWriteRetry;
        int error = 0;
        if (lockFd < 0 && lockFile(true, false, error, lockFd) != Lock::Held) return false;
        // Opening a file this process cannot write would only make a read-only connection.
        if (::access(path.c_str(), W_OK) != 0) return false;
        // A file that was missing at start may have been made by another program meanwhile.
        std::string reason;
        if (owner(reason) == Owner::Foreign) return false;
        makeCompanionsWritable(path);
        if (openConnection(false) != SQLITE_OK || sqlite3_db_readonly(db, "main") == 1 ||
            prepareWriting(reason) != Outcome::Ok) {
            close();
            makeCompanionsWritable(path);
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

    static bool isLockConflict(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

    void commitFrame() {
        if (!clearAll && pending.empty()) return;
        if (commitInterval.count() > 0 && std::chrono::steady_clock::now() - lastCommitStart < commitInterval)
            return;  // the changes wait for the next commit that is due
        commitNow();
    }

    void commitNow() {
        if (!clearAll && pending.empty()) return;
        lastCommitStart = std::chrono::steady_clock::now();
        if (readOnly && !tryResume()) return;  // the changes stay pending
        if (db == nullptr) {  // in memory only
            clearAll = false;
            pending.clear();
            return;
        }
        // A full disk or an I/O error is tried again a little later, not at every frame.
        const auto now = std::chrono::steady_clock::now();
        if (writeFailure != SQLITE_OK && !isLockConflict(writeFailure) && now < nextWriteAttempt) return;
        int rc = write();
        if (rc != SQLITE_OK && !isLockConflict(rc)) {
            // The WAL may be what fills the disk: a checkpoint that empties it gives its space
            // back (it needs no new space itself while the database file does not grow), and
            // the same changes are written again at once.
            if (checkpointNow(db) == SQLITE_OK) rc = write();
        }
        if (rc != SQLITE_OK) {
            if (writeFailure == SQLITE_OK)
                Log::error("Preference store " + path + ": writing failed (" + sqlite3_errstr(rc) +
                           "); progress is not being saved, the changes stay pending");
            writeFailure = rc;
            nextWriteAttempt =
                now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(kFailedWriteRetrySeconds));
            return;
        }
        if (writeFailure != SQLITE_OK) Log::info("Preference store " + path + " can be written again; saving resumed");
        writeFailure = SQLITE_OK;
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

PrefStore::~PrefStore() { impl_->commitNow(); }

int32_t PrefStore::getInt(std::string_view key, int32_t fallback) const {
    return PrefEntries::intOf(impl_->values, key, fallback);
}

std::string PrefStore::getString(std::string_view key, std::string_view fallback) const {
    return PrefEntries::textOf(impl_->values, key, fallback);
}

std::vector<PrefStore::Entry> PrefStore::entries() const { return PrefEntries::list(impl_->values); }

void PrefStore::setEntries(const std::vector<Entry>& entries) {
    PrefEntries::apply<Value>(entries,
                              [this](const std::string& key, Value value) { impl_->set(key, std::move(value)); });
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

void PrefStore::commitNow() { impl_->commitNow(); }

void PrefStore::setCommitInterval(double seconds) {
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 60.0) : 0.0;
    impl_->commitInterval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(clamped));
}

const std::string& PrefStore::path() const { return impl_->path; }

const std::string& PrefStore::movedAsidePath() const { return impl_->movedAside; }

bool PrefStore::refused() const { return impl_->refused; }

const std::string& PrefStore::refusal() const { return impl_->refusal; }

bool PrefStore::saving() const {
    return !impl_->refused && !impl_->readOnly && impl_->writeFailure == SQLITE_OK && (impl_->db || impl_->path.empty());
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
