#pragma once
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace sp::test {

/// A disk of a given size for SQLite, without mounting anything: a VFS wrapping the default one
/// that fails every write that would make the files in one folder take more than a byte budget
/// (SQLITE_FULL, as SQLite reports ENOSPC). Writes inside a file's current size always succeed,
/// as on a real full disk. Registered as the default VFS while it lives, so every connection
/// opened meanwhile (the store's, its checkpointer's) uses it; destroy it only after them.
class FullDiskVfs {
public:
    explicit FullDiskVfs(std::string folder);
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    /// The folder's size limit in bytes; kUnlimited lifts it.
    void setBudget(uint64_t bytes) { budget_.store(bytes); }
    static constexpr uint64_t kUnlimited = UINT64_MAX;
    /// Bytes the files in the folder take now (the sum of their sizes).
    uint64_t used() const;
    /// Writes refused so far.
    uint64_t refusedWrites() const { return refused_.load(); }

private:
    struct File;
    static sqlite3_file* realOf(sqlite3_file* file);
    static sqlite3_vfs* realOf(sqlite3_vfs* vfs);
    static int open(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*);
    static int write(sqlite3_file*, const void*, int, sqlite3_int64);
    static const sqlite3_io_methods kMethods;

    std::string folder_;
    std::atomic<uint64_t> budget_{kUnlimited};
    std::atomic<uint64_t> refused_{0};
    sqlite3_vfs* real_;
    sqlite3_vfs vfs_;
};

}  // namespace sp::test
