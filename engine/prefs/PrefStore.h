#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

namespace sp {

/// The key-value preference store: integers and texts on one SQLite file (WAL).
///
/// Changes are buffered in memory and written by commitFrame(), which the frame loop calls at
/// the end of every frame: all of one frame's changes land in one transaction, so a crash never
/// splits a frame and never loses a frame that has ended. Reads see the buffered changes at once.
/// Opening never touches what is not a save file and never resets progress that is only hard
/// to reach:
///  - a path that names a folder (ending in "/", ".", "..") is refused before anything is
///    created; otherwise missing parent folders are created;
///  - only a regular file (or a symlink to one), or nothing, at the path is opened, moved or
///    created; anything else (a directory, a device, a FIFO, a socket) is refused;
///  - the store holds an exclusive lock on its file while it lives; when another copy of the
///    game (or another program's lock) keeps it past kLockWaitSeconds, the path is refused. The
///    lock is held without a gap while a damaged file is moved aside and its replacement is
///    created, and a lock won on a file that has meanwhile been moved away is given up for the
///    file now at the path: two stores never work on one path;
///  - the store marks its files (PRAGMA application_id = kApplicationId). An unmarked SQLite
///    file is taken on only when it holds nothing or exactly the store's own table (the files of
///    earlier versions); any other SQLite database is another program's: it is refused, left as
///    it is (not moved, not written), and the error line names it;
///  - a file that fails its integrity check is moved aside (with its -wal, -journal and -shm
///    files), an error line names both paths, and the store starts empty; so is a -wal or
///    -journal file whose main file is missing;
///  - a healthy file that cannot be written (read-only file or folder) is loaded and played:
///    one error line, saving() answers false, the changes stay pending and reopening for
///    writing is tried every two seconds. Loading it leaves no -wal or -shm file that a later
///    writer could not open, and a -wal or -shm file that cannot be written (left so by such a
///    run of an earlier version) is made writable again before each attempt to write;
///  - a file that cannot be read at all is refused.
/// A refused store logs one error line (also in refusal()) and works in memory only; the game
/// must not start on it.
/// WAL checkpoints run on a background thread, never on the frame path, once the WAL holds
/// kCheckpointPages; the WAL never grows past kWalLimitPages (if the background thread falls
/// that far behind, the commit that reaches the limit checkpoints at once), and it shrinks back
/// to kCheckpointPages whenever it starts over (PRAGMA journal_size_limit).
///
/// Durability: the file runs with synchronous=NORMAL. A commit is in the WAL (in the OS) when
/// commitFrame() returns, so a crash or kill of the process loses nothing; only a power loss or
/// an OS crash can roll back the last few frames (never split one). FULL would cost an fsync per
/// frame (hundreds of microseconds).
///
/// Pacing: with setCommitInterval(s), commitFrame() writes at most once per s of wall time (the
/// steady clock); the changes of the frames in between stay pending and go out, together and in
/// one transaction, with the next commit that is due. A kill then loses at most the changes of
/// the last s of real time, never part of a frame. A game drawing 60 frames a second with an
/// interval under a frame's length commits exactly as without one; a headless run that plays a
/// thousand frames in a second commits a hundred times instead of a thousand. commitNow() and
/// the destructor always write.
///
/// Types: a key holds either an integer or a text. getInt on a key that holds a text, and
/// getString on a key that holds an integer, return the fallback (the key still exists for
/// hasKey). A value of another SQLite type, or an integer outside 32 bits, found in the file
/// reads as the fallback too.
///
/// A write failure at commit is logged once as an error; saving() answers false until a commit
/// succeeds again, and the changes stay pending and go out with that commit. A file locked by
/// another process is tried again at every commit; a full disk or an I/O error every
/// kFailedWriteRetrySeconds, each time after a checkpoint that gives the WAL's space back, so
/// saving resumes by itself soon after space returns.
/// Main thread only.
class PrefStore {
public:
    /// Opens (or creates) the store at path. Never throws for a bad file: see above. An empty
    /// path is refused like a bad file.
    explicit PrefStore(const std::string& path);
    /// An in-memory store that writes nothing to disk (tests that do not care about files).
    PrefStore();
    ~PrefStore();  // commits what is pending
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    int32_t getInt(std::string_view key, int32_t fallback = 0) const;
    std::string getString(std::string_view key, std::string_view fallback = "") const;
    bool hasKey(std::string_view key) const;
    void setInt(std::string_view key, int32_t value);
    void setString(std::string_view key, std::string_view value);
    void deleteKey(std::string_view key);
    void deleteAll();

    /// Writes every change made since the last commit in one transaction, unless the commit
    /// interval (see Pacing) has not passed since the last write. Cheap when nothing changed.
    void commitFrame();
    /// Writes every pending change now, whatever the commit interval (quitting, going to the
    /// background).
    void commitNow();
    /// The least wall time between two writes of commitFrame(), in seconds (0, the default:
    /// every call writes; clamped to [0, 60], a value that is not finite reads as 0).
    void setCommitInterval(double seconds);

    /// Path of the store file ("" for an in-memory store).
    const std::string& path() const;
    /// Where a damaged file was moved to at open ("" when nothing was moved).
    const std::string& movedAsidePath() const;

    /// True when the path was refused (see above): nothing was opened, moved or written.
    bool refused() const;
    /// The error line of the refusal ("" when not refused).
    const std::string& refusal() const;
    /// False while changes are not reaching the file: read-only, refused, or the last commit
    /// failed (disk full, locked). In-memory stores answer true.
    bool saving() const;

    /// How long opening waits for a lock held by another copy of the game or another program.
    static constexpr double kLockWaitSeconds = 3.0;

    /// Number of background WAL checkpoints completed so far (diagnostics and tests).
    uint64_t checkpointsDone() const;

    /// WAL size in pages at which a background checkpoint is asked for; the WAL file is cut
    /// back to this size whenever it starts over.
    static constexpr int kCheckpointPages = 128;
    /// WAL size in pages that a commit never leaves behind: reaching it, the commit checkpoints
    /// at once (only when the background thread has fallen far behind).
    static constexpr int kWalLimitPages = 3 * kCheckpointPages;
    /// How often a commit that failed for lack of space or an I/O error is tried again.
    static constexpr double kFailedWriteRetrySeconds = 0.25;
    /// The mark of the store's files (SQLite's application id, "Pref").
    static constexpr int32_t kApplicationId = 0x50726566;

    /// The default path of the program whose per-user folder is named folder:
    /// $XDG_DATA_HOME/folder/prefs.db, else ~/.local/share/folder/prefs.db, else folder/prefs.db.
    static std::string defaultPath(std::string_view folder);

    /// One key and its value, for copying what a store holds (a replay's starting save).
    struct Entry {
        enum class Kind { Other, Int, Text };  ///< Other: a value of another type, read as the fallback
        std::string key;
        Kind kind = Kind::Other;
        int32_t number = 0;
        std::string text;
    };
    /// Every key with its value (changes not committed yet included), in key order.
    std::vector<Entry> entries() const;
    /// Sets every entry as setInt / setString would (an Other entry: the key, read as the fallback).
    void setEntries(const std::vector<Entry>& entries);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sp
