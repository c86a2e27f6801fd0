#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/prefs/PrefStore.h"
#include "engine/replay/ReplayData.h"

namespace sp {

class GameSession;
class ReplayWriter;

/// What a recorded session was started with, besides its seed and save: the options that steer
/// the game and the settings file's text. Written into a replay file's header as JSON.
struct ReplaySetup {
    bool autoplay = false;
    bool devKeys = false;
    int stressTables = -1;
    int stressWaiters = 0;
    std::optional<std::string> settingsText;  ///< the settings file as read; absent: none was
    std::string settingsPath;                 ///< where it was read (for messages)
    double awaySeconds = -1.0;                ///< --away (negative: none)
    int64_t wallClock = -1;                   ///< the wall clock at start (time away is measured to it)

    std::string toJson() const;
    /// Reads toJson's text; nullopt when it is not one.
    static std::optional<ReplaySetup> fromJson(const std::string& text);
};

/// The header of a recording of a session with this seed, set-up and starting save.
ReplayHeader makeReplayHeader(uint64_t seed, const ReplaySetup& setup, const PrefStore& startingSave);
/// The starting save of a header, as store entries.
std::vector<PrefStore::Entry> saveEntries(const ReplayHeader& header);

/// The windowed game's rolling record of the session in progress: beside the save,
/// "<save without .db>-session.sprp" (the per-user data folder for the default save).
std::string rollingRecordPath(const std::string& savePath);
/// Moves the record at path (if any) to its "-previous" name ("...-session-previous.sprp").
void keepPreviousRecord(const std::string& path);
/// Copies the rolling record (flushed by the caller) to a bug-report file beside it, named by
/// the local time ("bug-report-YYYYMMDD-HHMMSS.sprp"). Returns its path, or nullopt with *error.
std::optional<std::string> saveBugReport(const std::string& rollingPath, std::string* error);
/// The hook for a settings-panel line "Save a bug report" (and the developer key F9): writes out
/// what the session's recording holds and copies it to a bug-report file beside it. Returns the
/// file's path, or nullopt with *error (no recording runs, or the copy failed).
std::optional<std::string> saveSessionBugReport(GameSession& session, std::string* error);

}  // namespace sp
