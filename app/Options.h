#pragma once
#include <cstdint>
#include <optional>
#include <string>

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
    /// Record the session into this replay file / play the one in it (docs/replay.md).
    std::optional<std::string> recordPath;
    std::optional<std::string> replayPath;

    /// Largest --seconds accepted.
    static constexpr double kMaxSeconds = 1e9;
    /// Largest --stress-tables and --stress-waiters accepted.
    static constexpr int kMaxStress = 100000;
};

/// Parses argv (both "--opt value" and "--opt=value"). On a bad option returns nullopt and sets
/// error to a one-line reason.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
/// The usage text, made from the option table (the README's option list is checked against it).
std::string usageText();
/// "sunpetal-diner VERSION".
std::string versionText();

}  // namespace sp
