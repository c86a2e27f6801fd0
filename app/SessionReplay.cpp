/*
 * Turns the conditions a session started with into a replay header and back, and looks after the
 * record files on disk. Options travel as JSON text in the header's setup, and the starting save
 * as a list of typed entries. The path helpers derive every file name from the save or record
 * path, so the records stay in the same folder. A bug report is a copy of the rolling record,
 * which has to be flushed first.
 */
#include "app/SessionReplay.h"

#include "app/GameSession.h"
#include "engine/replay/ReplayRecorder.h"

#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

namespace sp {

std::string ReplaySetup::toJson() const {
    nlohmann::json j;
    j["autoplay"] = autoplay;
    j["dev_keys"] = devKeys;
    j["stress_tables"] = stressTables;
    j["stress_waiters"] = stressWaiters;
    // Absent settings become JSON null, while an empty settings file stays a string, so fromJson
    // can tell the two apart.
    j["settings"] = settingsText ? nlohmann::json(*settingsText) : nlohmann::json();
    j["settings_path"] = settingsPath;
    j["away_seconds"] = awaySeconds;
    j["wall_clock"] = wallClock;
    // Invalid UTF-8 in a settings file (refused later by its reader anyway) must not stop the record.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Text that is not JSON, lacks a required key or holds a wrong type gives nullopt, not an
// exception.
std::optional<ReplaySetup> ReplaySetup::fromJson(const std::string& text) {
    // With exceptions turned off, bad text yields a discarded value, which then fails the
    // is_object test.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    ReplaySetup s;
    try {
        s.autoplay = j.at("autoplay").get<bool>();
        s.devKeys = j.at("dev_keys").get<bool>();
        s.stressTables = j.at("stress_tables").get<int>();
        s.stressWaiters = j.at("stress_waiters").get<int>();
        if (!j.at("settings").is_null()) s.settingsText = j.at("settings").get<std::string>();
        s.settingsPath = j.at("settings_path").get<std::string>();
        // These two keys may be missing and then fall back to -1, which means none. A text value
        // in either still throws and ends in nullopt.
        s.awaySeconds = j.value("away_seconds", -1.0);
        s.wallClock = j.value("wall_clock", static_cast<int64_t>(-1));
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    // -1 is the default for stressTables and must pass, whereas stressWaiters starts at 0. So -1
    // tables is accepted and -1 waiters is refused.
    if (s.stressTables < -1 || s.stressTables > 100000 || s.stressWaiters < 0 || s.stressWaiters > 100000)
        return std::nullopt;
    return s;
}

ReplayHeader makeReplayHeader(uint64_t seed, const ReplaySetup& setup, const PrefStore& startingSave) {
    ReplayHeader h;
    h.seed = seed;
    h.setup = setup.toJson();
    for (const PrefStore::Entry& e : startingSave.entries()) {
        ReplaySaveEntry r;
        r.key = e.key;
        // The kinds are matched by name, not cast, so the two enums need not number their values
        // alike. saveEntries must mirror this mapping.
        r.kind = e.kind == PrefStore::Entry::Kind::Int    ? ReplaySaveEntry::Kind::Int
                 : e.kind == PrefStore::Entry::Kind::Text ? ReplaySaveEntry::Kind::Text
                                                          : ReplaySaveEntry::Kind::Other;
        r.number = e.number;
        r.text = e.text;
        h.save.push_back(std::move(r));
    }
    return h;
}

std::vector<PrefStore::Entry> saveEntries(const ReplayHeader& header) {
    std::vector<PrefStore::Entry> out;
    for (const ReplaySaveEntry& r : header.save) {
        PrefStore::Entry e;
        e.key = r.key;
        e.kind = r.kind == ReplaySaveEntry::Kind::Int    ? PrefStore::Entry::Kind::Int
                 : r.kind == ReplaySaveEntry::Kind::Text ? PrefStore::Entry::Kind::Text
                                                         : PrefStore::Entry::Kind::Other;
        e.number = r.number;
        e.text = r.text;
        out.push_back(std::move(e));
    }
    return out;
}

// "saves/game.db" gives "saves/game-session.sprp". A path without the ending, or one that is just
// ".db", keeps its full text before the suffix.
std::string rollingRecordPath(const std::string& savePath) {
    std::string base = savePath;
    if (base.size() > 3 && base.compare(base.size() - 3, 3, ".db") == 0) base.resize(base.size() - 3);
    return base + "-session.sprp";
}

// The rename replaces an earlier "-previous" file, so a single older record is kept.
void keepPreviousRecord(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    std::string previous = path;
    const size_t dot = previous.rfind(".sprp");
    previous.insert(dot == std::string::npos ? previous.size() : dot, "-previous");
    std::filesystem::rename(path, previous, ec);  // a failure leaves it to be replaced: no harm
}

std::optional<std::string> saveBugReport(const std::string& rollingPath, std::string* error) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::filesystem::path from(rollingPath);
    std::filesystem::path to = from.parent_path() / (std::string("bug-report-") + stamp + ".sprp");
    // A second report within the same second gets "-2", then "-3", up to "-99". If that is taken
    // too, the loop ends on an existing name and the copy below fails instead of overwriting it.
    for (int n = 2; std::filesystem::exists(to) && n < 100; ++n)
        to = from.parent_path() / (std::string("bug-report-") + stamp + "-" + std::to_string(n) + ".sprp");
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec);
    if (ec) {
        if (error) *error = "cannot write the bug report " + to.string() + ": " + ec.message();
        return std::nullopt;
    }
    return to.string();
}

std::optional<std::string> saveSessionBugReport(GameSession& session, std::string* error) {
    ReplayRecorder* recorder = session.recorder();
    if (!recorder || recorder->writer().failed()) {
        if (error) *error = "no bug report: this session is not being recorded";
        return std::nullopt;
    }
    // Flush before copying, or the report could lack what the recorder still holds in memory.
    recorder->flush();
    return saveBugReport(recorder->writer().path(), error);
}

}  // namespace sp
