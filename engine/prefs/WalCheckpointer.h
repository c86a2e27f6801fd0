#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace sp {

/// Runs PASSIVE WAL checkpoints of one SQLite file on a background thread with its own
/// connection, so the frame path never pays for copying the WAL back into the database.
///
/// The store's connection reports the WAL size after each commit through walGrew(); once it
/// reaches the threshold, the thread is woken for one checkpoint. A PASSIVE checkpoint takes no
/// lock a writer waits for, so commits go on while it runs. The destructor stops and joins.
class WalCheckpointer {
public:
    /// Starts the thread for the database at path; a checkpoint is asked for at thresholdPages.
    WalCheckpointer(std::string path, int thresholdPages);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    /// Called on the store's thread after each commit with the number of frames in the WAL.
    /// now: a checkpoint that makes the WAL start over is wanted whatever its length (the disk
    /// is running out of space).
    void walGrew(int pages, bool now = false);

    /// Number of checkpoints that have completed without error.
    uint64_t checkpointsDone() const { return done_.load(std::memory_order_acquire); }

    /// WAL length, in thresholds, at which a PASSIVE checkpoint is followed by a RESTART one
    /// (below the store's hard limit of three thresholds, which a commit enforces itself).
    static constexpr int kRestartFactor = 2;

private:
    void run();
    static int busyRetry(void*, int attempts);

    const std::string path_;
    const int thresholdPages_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;  // guarded by mutex_
    bool restart_ = false;    // guarded by mutex_: the next checkpoint ends with a RESTART
    bool stopping_ = false;   // guarded by mutex_
    std::atomic<uint64_t> done_{0};
    std::thread thread_;  // last member: started once everything above exists
};

}  // namespace sp
