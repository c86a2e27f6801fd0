#include "engine/prefs/WalCheckpointer.h"

#include <sqlite3.h>

#include <chrono>
#include <utility>

namespace sp {

int WalCheckpointer::busyRetry(void*, int attempts) {
    // While the RESTART step waits here it may hold the write lock: keep the wait short.
    if (attempts * 20 >= 1000) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    return 1;
}

WalCheckpointer::WalCheckpointer(std::string path, int thresholdPages)
    : path_(std::move(path)), thresholdPages_(thresholdPages), thread_([this] { run(); }) {}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void WalCheckpointer::walGrew(int pages, bool now) {
    if (pages < thresholdPages_ && !now) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        restart_ = restart_ || now;
        if (requested_) return;
        requested_ = true;
    }
    wake_.notify_one();
}

void WalCheckpointer::run() {
    // This connection is used by this thread only. It is opened lazily on the first request, when
    // the store's connection has long finished its own opening (recovery, integrity check).
    sqlite3* db = nullptr;
    bool restart = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return requested_ || stopping_; });
            if (stopping_) break;
            requested_ = false;
            restart = restart_;
            restart_ = false;
        }
        if (db == nullptr) {
            if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
                sqlite3_close(db);
                db = nullptr;
                continue;  // try again on the next request
            }
            // Waiting here is harmless: this thread is off the frame path. A PASSIVE checkpoint
            // itself never waits on the busy handler.
            sqlite3_busy_handler(db, &WalCheckpointer::busyRetry, nullptr);
            sqlite3_wal_autocheckpoint(db, 0);
            // Closing this connection must not checkpoint on the store's behalf.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            // One read makes the connection open the WAL, which a checkpoint needs.
            sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
        }
        // The bulk of the work: concurrent with commits, it copies everything in the WAL at its
        // start and syncs.
        int walFrames = 0;
        int copied = 0;
        int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &walFrames, &copied);
        // The WAL starts over at the next commit only if no commit landed during the checkpoint.
        // At a normal frame pace there is always such a gap. Under back-to-back commits there is
        // none and the WAL would grow without end: once it is several thresholds long, a RESTART
        // checkpoint catches up on the few frames committed meanwhile while holding the write
        // lock, so the next commit rewinds the WAL. A commit can wait for it that long (a few
        // pages and two syncs, a few ms); the store's busy handler covers it.
        // Short of disk space, the WAL starts over whatever its length: it then reuses its file
        // instead of growing it.
        if (rc == SQLITE_OK && (restart || walFrames >= kRestartFactor * thresholdPages_))
            rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, &walFrames, &copied);
        if (rc == SQLITE_OK) done_.fetch_add(1, std::memory_order_release);
    }
    sqlite3_close(db);
}

}  // namespace sp
