#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Log.h"

namespace sp {

/// The command line of sunpetal-diner.
struct Options {
    bool headless = false;
    bool autoplay = false;
    std::optional<double> seconds;  ///< stop after this much game time; headless without it: until interrupted
    std::optional<uint64_t> seed;   ///< from the clock when absent
    /// The paths given on the command line; each is absent when not given and never empty (an
    /// empty one is refused). Not given: the per-user save, the per-user settings file when it
    /// exists, no screenshot.
    std::optional<std::string> savePath;
    std::optional<std::string> settingsPath;
    bool report = false;
    std::optional<std::string> screenshotPath;
    bool devKeys = false;
    bool help = false;
    bool version = false;
    int stressTables = -1;  ///< >= 0: a generated restaurant for benchmarks
    int stressWaiters = 0;
    bool timing = false;    ///< desktop: measure frame times and start-up, print them
    bool gles = false;      ///< windowed: an OpenGL ES 3.0 context (the phone's API)
    std::optional<double> awaySeconds;        ///< start as if away this long (offline earnings)
    std::optional<std::string> timelinePath;  ///< CSV of the economy every 10 s of game time
    /// Record the session into this replay file / play the one in it (docs/replay.md).
    std::optional<std::string> recordPath;
    std::optional<std::string> replayPath;
    /// Lowest level echoed to stderr; absent: info windowed, warning headless.
    std::optional<LogLine::Channel> logLevel;

    /// Largest --seconds accepted.
    static constexpr double kMaxSeconds = 1e9;
    /// Largest --stress-waiters accepted.
    static constexpr int kMaxStress = 100000;
    /// Largest --stress-tables accepted: about what still reaches its first frame within 5 s. The
    /// builder is linear, but the walkable surface is one Recast tile whose region building grows
    /// faster than the floor (8000 tables: about 3 s; 16000: about 10 s; and far more tables would
    /// not fit one tile's 65535 vertices).
    static constexpr int kMaxStressTables = 8000;
};

/// Parses argv (both "--opt value" and "--opt=value"). On a bad option returns nullopt and sets
/// error to a one-line reason.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
/// Why a screenshot cannot be written at path (an existing file that is not a writable regular
/// file, a folder that is missing or not writable), or nullopt when it can. Checked before a run so
/// that a long run does not end without its picture.
std::optional<std::string> screenshotPathProblem(const std::string& path);
/// The usage text, made from the option table (the README's option list is checked against it).
std::string usageText();
/// "sunpetal-diner VERSION".
std::string versionText();

}  // namespace sp
