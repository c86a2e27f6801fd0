/*
 * Simulates a full disk for SQLite by wrapping the default VFS and refusing writes that would grow
 * a folder beyond a byte budget. The constructor registers the wrapper as the new default, so
 * databases opened after it pass through open(), which places a small header before the real file.
 * Calls on a file go through that header to the real methods, and write() alone adds a check.
 * Databases have to be closed before the wrapper is destroyed, because their files point back to
 * it.
 */
#include "FullDiskVfs.h"

#include <filesystem>
#include <system_error>

namespace sp::test {

// The wrapper's file: the real VFS's file follows it in the same allocation.
struct FullDiskVfs::File {
    // Must stay the first member: SQLite hands back a pointer to this base, and the methods cast
    // it to the whole File.
    sqlite3_file base;
    FullDiskVfs* owner;
    sqlite3_file* real;
};

// Two ways back to the wrapped side: a file finds it in its header, a VFS through pAppData, which
// the constructor points at the wrapper.
sqlite3_file* FullDiskVfs::realOf(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }
sqlite3_vfs* FullDiskVfs::realOf(sqlite3_vfs* vfs) { return static_cast<FullDiskVfs*>(vfs->pAppData)->real_; }

// Everything but write passes straight through to the real file.
const sqlite3_io_methods FullDiskVfs::kMethods = {
    3,
    [](sqlite3_file* f) {
        // The real file is closed first, while its methods can still be reached; a null pMethods
        // then marks the wrapper's file as closed.
        const int rc = realOf(f)->pMethods->xClose(realOf(f));
        f->pMethods = nullptr;
        return rc;
    },
    [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return realOf(f)->pMethods->xRead(realOf(f), p, n, o); },
    &FullDiskVfs::write,
    [](sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); },
    [](sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); },
    [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xLock(realOf(f), lock); },
    [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xUnlock(realOf(f), lock); },
    [](sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); },
    [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); },
    [](sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); },
    [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) { return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags); },
    [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); },
    [](sqlite3_file* f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); },
    [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) { return realOf(f)->pMethods->xFetch(realOf(f), o, n, out); },
    [](sqlite3_file* f, sqlite3_int64 o, void* p) { return realOf(f)->pMethods->xUnfetch(realOf(f), o, p); },
};

// Looks up the default VFS before registering itself, as the lookup would otherwise return the
// wrapper.
FullDiskVfs::FullDiskVfs(std::string folder) : folder_(std::move(folder)), real_(sqlite3_vfs_find(nullptr)) {
    // Starts from a full copy, so fields not replaced below, such as the longest path length, keep
    // the real values.
    vfs_ = *real_;
    // The forwarders below cover the VFS up to version 3. A lower real version is kept, so that
    // SQLite does not call functions the real VFS lacks: with 2, the system call functions of
    // version 3 stay unused.
    vfs_.iVersion = real_->iVersion < 3 ? real_->iVersion : 3;
    // SQLite allocates this many bytes per file, so it must hold the header and the real file
    // behind it.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.zName = "full-disk-test";
    // The copied link belongs to SQLite's list of registered VFSs, which sets it again on
    // registration.
    vfs_.pNext = nullptr;
    vfs_.pAppData = this;
    vfs_.xOpen = &FullDiskVfs::open;
    vfs_.xDelete = [](sqlite3_vfs* v, const char* name, int sync) { return realOf(v)->xDelete(realOf(v), name, sync); };
    vfs_.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
        return realOf(v)->xAccess(realOf(v), name, flags, out);
    };
    vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int n, char* out) {
        return realOf(v)->xFullPathname(realOf(v), name, n, out);
    };
    vfs_.xDlOpen = [](sqlite3_vfs* v, const char* name) { return realOf(v)->xDlOpen(realOf(v), name); };
    vfs_.xDlError = [](sqlite3_vfs* v, int n, char* out) { realOf(v)->xDlError(realOf(v), n, out); };
    vfs_.xDlSym = [](sqlite3_vfs* v, void* h, const char* sym) { return realOf(v)->xDlSym(realOf(v), h, sym); };
    vfs_.xDlClose = [](sqlite3_vfs* v, void* h) { realOf(v)->xDlClose(realOf(v), h); };
    vfs_.xRandomness = [](sqlite3_vfs* v, int n, char* out) { return realOf(v)->xRandomness(realOf(v), n, out); };
    vfs_.xSleep = [](sqlite3_vfs* v, int micros) { return realOf(v)->xSleep(realOf(v), micros); };
    vfs_.xCurrentTime = [](sqlite3_vfs* v, double* out) { return realOf(v)->xCurrentTime(realOf(v), out); };
    vfs_.xGetLastError = [](sqlite3_vfs* v, int n, char* out) { return realOf(v)->xGetLastError(realOf(v), n, out); };
    vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* out) {
        return realOf(v)->xCurrentTimeInt64(realOf(v), out);
    };
    vfs_.xSetSystemCall = [](sqlite3_vfs* v, const char* name, sqlite3_syscall_ptr p) {
        return realOf(v)->xSetSystemCall(realOf(v), name, p);
    };
    vfs_.xGetSystemCall = [](sqlite3_vfs* v, const char* name) { return realOf(v)->xGetSystemCall(realOf(v), name); };
    vfs_.xNextSystemCall = [](sqlite3_vfs* v, const char* name) { return realOf(v)->xNextSystemCall(realOf(v), name); };
    // The 1 makes it the default. SQLite keeps the address of vfs_, so this object must not move
    // while registered.
    sqlite3_vfs_register(&vfs_, 1);
}

FullDiskVfs::~FullDiskVfs() {
    // Unregistered first, so SQLite holds no pointer into this object once it is gone.
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);  // the default again
}

// Adds up the regular files directly in the folder, so a database and its journal share one
// budget. Subfolders do not count, and a folder that cannot be opened gives 0.
uint64_t FullDiskVfs::used() const {
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        std::error_code sizeError;
        const auto size = entry.is_regular_file(sizeError) ? entry.file_size(sizeError) : 0;
        // A file may vanish between being listed and being measured, as journals do; it then adds
        // nothing.
        if (!sizeError) total += size;
    }
    return total;
}

int FullDiskVfs::open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<File*>(file);
    f->owner = static_cast<FullDiskVfs*>(vfs->pAppData);
    // One header further on lies the room that szOsFile reserved for the real file.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    const int rc = realOf(vfs)->xOpen(realOf(vfs), name, f->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set; the real file is set up exactly when its own is.
    f->base.pMethods = f->real->pMethods ? &kMethods : nullptr;
    return rc;
}

// Charges just the bytes past the current end of the file. With a file of 4096 bytes, 4096 more at
// offset 4096 are growth of 4096; if the folder already holds 8192, a budget of 12288 lets them
// through and 12287 does not. Overwriting existing bytes passes even when the budget is used up.
int FullDiskVfs::write(sqlite3_file* file, const void* data, int n, sqlite3_int64 offset) {
    auto* f = reinterpret_cast<File*>(file);
    sqlite3_int64 size = 0;
    f->real->pMethods->xFileSize(f->real, &size);
    // Read once, so both checks below use the same value if the budget changes meanwhile.
    const uint64_t budget = f->owner->budget_.load();
    if (offset + n > size && budget != kUnlimited) {
        const uint64_t growth = static_cast<uint64_t>(offset + n - size);
        if (f->owner->used() + growth > budget) {
            // Counts the refusal and returns before the real write, so the file stays as it was.
            f->owner->refused_.fetch_add(1);
            return SQLITE_FULL;
        }
    }
    return f->real->pMethods->xWrite(f->real, data, n, offset);
}

}  // namespace sp::test
