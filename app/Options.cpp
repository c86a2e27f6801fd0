/*
 * Turns the command line into an Options value and makes the usage text, both from one table of
 * option specs. parseOptions converts the specs to a getopt_long table, walks argv once, checks
 * each value as it is read and gives up at the first bad one with a one-line reason. Checks that
 * need the whole line, such as --headless against the window options, come after the scan. Help
 * and version are plain flags for the caller to act on. screenshotPathProblem stands apart from
 * the parsing: it asks the file system, without writing, whether a picture could be put at a path.
 */
#include "app/Options.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#ifndef SUNPETAL_VERSION
#error "SUNPETAL_VERSION comes from the project version in CMake"
#endif

namespace sp {
namespace {

// Values that getopt_long returns for the long options. They start at 256, above any single
// character, so they cannot collide with 'h', ':' or '?', which go through the same switch.
enum OptionId {
    kHeadless = 256,
    kAutoplay,
    kSeconds,
    kSeed,
    kSave,
    kSettings,
    kReport,
    kScreenshot,
    kDevKeys,
    kStressTables,
    kStressWaiters,
    kTiming,
    kGles,
    kAway,
    kTimeline,
    kRecord,
    kReplay,
    kLog,
    kVersion,
    kHelp,
};

// One row of the option table. A new option needs an id, a row and a case in parseOptions; with
// the case missing, getopt_long accepts the option but the default branch reports it as an error.
struct OptionSpec {
    const char* name;
    OptionId id;
    const char* value;  ///< name of the value in the help, nullptr for a switch
    const char* help;   ///< lines after the first start with a newline
};

// The one list of options: the parser and the help text are both made from it.
constexpr OptionSpec kOptions[] = {
    {"headless", kHeadless, nullptr, "no window, no audio device; fixed 1/60 s frames, as fast as possible"},
    {"autoplay", kAutoplay, nullptr, "the player bot plays through the same input path as a person"},
    {"seconds", kSeconds, "N",
     "stop after N seconds of game time (decimal, at most 1000000000); without\n"
     "it: until the window is closed or, headless, until interrupted (Ctrl-C)"},
    {"seed", kSeed, "N", "seed of every random draw (default: from the clock, printed in the log)"},
    {"save", kSave, "PATH", "preference store file (default: $XDG_DATA_HOME/sunpetal-diner/prefs.db)"},
    {"settings", kSettings, "PATH",
     "settings file (JSON): service hosts, ad unit ids, stand-in behaviour,\n"
     "device profile, developer keys (default, when it exists:\n"
     "$XDG_CONFIG_HOME/sunpetal-diner/settings.json)"},
    {"report", kReport, nullptr, "on exit, print one JSON object of run statistics as the last stdout line"},
    {"screenshot", kScreenshot, "PATH", "windowed, with --seconds: write the last frame as a PNG before exiting"},
    {"dev-keys", kDevKeys, nullptr, "switch the developer keyboard shortcuts on (P, R, M, S)"},
    {"stress-tables", kStressTables, "N", "a generated restaurant with N active tables (benchmarks; at most 8000)"},
    {"stress-waiters", kStressWaiters, "M", "with M hired waiters (benchmarks)"},
    {"timing", kTiming, nullptr, "windowed: measure frame times and start-up, print them"},
    {"gles", kGles, nullptr, "windowed: render on an OpenGL ES 3.0 context (the phone's API)"},
    {"away", kAway, "SECONDS", "start as if the player had been away that long (offline earnings)"},
    {"timeline", kTimeline, "PATH", "write a CSV line of the economy every 10 s of game time"},
    {"record", kRecord, "PATH", "write a replay of the session to PATH as it runs (docs/replay.md)"},
    {"replay", kReplay, "PATH",
     "play the session recorded in PATH again (headless or windowed); seed,\n"
     "settings and save come from the file, the save on disk is not touched"},
    {"log", kLog, "LEVEL",
     "lowest log level shown on stderr: debug, info, warning or error (default:\n"
     "info windowed, warning headless)"},
    {"version", kVersion, nullptr, "print the version and exit"},
    {"help", kHelp, nullptr, "this text"},
};

// Keeps out what the library parsers would accept by themselves: signs and, for strtod, blanks,
// "inf" and "1e5". Empty text is not a number.
bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Plain decimal: digits with an optional fraction ("5", "0.25", ".5", "5."). No sign, exponent,
// hex, blanks or infinities.
bool parseSeconds(std::string_view s, double& out) {
    // Without a dot, find gives npos, so whole is the full text and fraction stays empty.
    // Otherwise the split is at the first dot: "1.2.3" gives "1" and "2.3", and the second dot
    // then fails allDigits.
    const auto dot = s.find('.');
    const std::string_view whole = s.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    // A lone "." leaves both parts empty and is refused like empty text, while ".5" and "5." have
    // one part each and pass.
    if (whole.empty() && fraction.empty()) return false;
    if ((!whole.empty() && !allDigits(whole)) || (!fraction.empty() && !allDigits(fraction))) return false;
    // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
    const std::string text(s);
    out = std::strtod(text.c_str(), nullptr);
    // Digits too many for a double come back from strtod as infinity, so this comparison refuses
    // overflow too. A lower bound needs no check, as a sign was refused above. out is written even
    // when the result is false.
    return out <= Options::kMaxSeconds;
}

// Reads a whole number from 0 to max. With T int and max 8000, "8000" passes, "8001" fails the
// last comparison and "99999999999" fails inside from_chars as out of range. allDigits stops "-1",
// although int could hold it. Use out only after true, since a refused value may have been stored
// there.
template <typename T>
bool parseWhole(std::string_view s, T max, T& out) {
    if (!allDigits(s)) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out <= max;
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

// Pads each option's name to the help column and indents again after each newline in the help, so
// continuation lines stay under the first.
std::string usageText() {
    constexpr std::size_t kHelpColumn = 22;
    std::string out = "usage: sunpetal-diner [options]\n";
    // No table row stands behind this line, so its padding is typed by hand and has to follow
    // kHelpColumn.
    out += "  (none)              windowed game; save in the per-user data folder\n";
    for (const OptionSpec& o : kOptions) {
        std::string head = std::string("  --") + o.name;
        if (o.value) head += std::string(" ") + o.value;
        // Keeps at least two blanks after the head. "  --seed N" is 10 long and grows to 22; "
        // --stress-waiters M" is 20 long and just fits. A longer head would push its own first
        // help line to the right instead of being cut.
        head.resize(std::max(head.size() + 2, kHelpColumn), ' ');
        out += head;
        for (const char* c = o.help; *c; ++c) {
            out += *c;
            if (*c == '\n') out += std::string(kHelpColumn, ' ');
        }
        out += '\n';
    }
    return out;
}

std::string versionText() { return std::string("sunpetal-diner ") + SUNPETAL_VERSION; }

// The first mistake ends the parse, so a bad option is refused even when --help stands before it.
// An option given twice keeps the last value, since its case overwrites the field. getopt keeps
// its position in globals, so two calls must not overlap.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    std::vector<option> table;
    // The null flag pointer makes getopt_long return the id itself. The names are string literals,
    // so the table can point at them without copies.
    for (const OptionSpec& o : kOptions) table.push_back({o.name, o.value ? required_argument : no_argument, nullptr, o.id});
    // getopt_long gets no row count; this empty row ends the table.
    table.push_back({nullptr, 0, nullptr, 0});

    Options o;
    // "+": stop at the first word that is not an option (reported below) instead of reordering;
    // ":": a missing value is told apart from an unknown option. optind = 0 restarts the scan.
    optind = 0;
    // Silences getopt's own messages on stderr, as the reason goes to the caller through error.
    opterr = 0;
    for (;;) {
        // Index of the word the next call reads, noted now because getopt_long moves optind past
        // it, and past a separate value too. The messages below quote that word as it was typed.
        // While optind is 0 the scan has yet to start, at argv[1].
        const int previous = optind == 0 ? 1 : optind;
        const int c = getopt_long(argc, argv, "+:h", table.data(), nullptr);
        // Comes at the end of argv, at the first plain word or after "--"; whatever is left is
        // reported below the loop.
        if (c == -1) break;
        const std::string_view word = previous < argc ? argv[previous] : "";
        // A switch leaves optarg null, and a string_view must not be made from a null pointer.
        const std::string_view v = optarg ? optarg : "";
        switch (c) {
            case kHeadless: o.headless = true; break;
            case kAutoplay: o.autoplay = true; break;
            case kReport: o.report = true; break;
            case kDevKeys: o.devKeys = true; break;
            case kTiming: o.timing = true; break;
            case kGles: o.gles = true; break;
            case kVersion: o.version = true; break;
            case 'h':
            case kHelp: o.help = true; break;
            case kSeconds: {
                double d = 0;
                if (!parseSeconds(v, d)) {
                    error = "--seconds needs a decimal number from 0 to 1000000000, got " + quoted(v);
                    return std::nullopt;
                }
                o.seconds = d;
                break;
            }
            case kAway: {
                double d = 0;
                if (!parseSeconds(v, d)) {
                    error = "--away needs a decimal number from 0 to 1000000000, got " + quoted(v);
                    return std::nullopt;
                }
                o.awaySeconds = d;
                break;
            }
            case kSeed: {
                uint64_t s = 0;
                // The limit is the type's own maximum, so the overflow check in from_chars is what
                // bounds a seed.
                if (!parseWhole<uint64_t>(v, UINT64_MAX, s)) {
                    error = "--seed needs a whole number from 0 to 18446744073709551615, got " + quoted(v);
                    return std::nullopt;
                }
                o.seed = s;
                break;
            }
            case kSave:
            case kSettings:
            case kScreenshot:
            case kTimeline: {
                const char* name = c == kSave ? "--save" : c == kSettings ? "--settings" : c == kScreenshot ? "--screenshot" : "--timeline";
                // "--save=" reaches this point with an empty value. Options promises that a path
                // which is present is not empty.
                if (v.empty()) {
                    error = std::string(name) + " needs a path, got an empty one";
                    return std::nullopt;
                }
                (c == kSave ? o.savePath : c == kSettings ? o.settingsPath : c == kScreenshot ? o.screenshotPath : o.timelinePath) =
                    std::string(v);
                break;
            }
            case kRecord:
            case kReplay: {
                const char* name = c == kRecord ? "--record" : "--replay";
                if (v.empty()) {
                    error = std::string(name) + " needs a path, got an empty one";
                    return std::nullopt;
                }
                (c == kRecord ? o.recordPath : o.replayPath) = std::string(v);
                break;
            }
            case kLog: {
                const std::optional<LogLine::Channel> level = Log::levelNamed(v);
                if (!level) {
                    error = "--log needs one of debug, info, warning, error, got " + quoted(v);
                    return std::nullopt;
                }
                o.logLevel = *level;
                break;
            }
            case kStressTables:
            case kStressWaiters: {
                const char* name = c == kStressTables ? "--stress-tables" : "--stress-waiters";
                // The limits differ, so the right one is picked first and also named in the
                // message: 9000 is refused for tables, whose top is 8000, and accepted for
                // waiters.
                const int max = c == kStressTables ? Options::kMaxStressTables : Options::kMaxStress;
                int n = 0;
                if (!parseWhole<int>(v, max, n)) {
                    error = std::string(name) + " needs a whole number from 0 to " + std::to_string(max) + ", got " +
                            quoted(v);
                    return std::nullopt;
                }
                (c == kStressTables ? o.stressTables : o.stressWaiters) = n;
                break;
            }
            case ':': {
                const std::string_view name = word.substr(0, word.find('='));
                error = std::string(name) + " needs a value";
                return std::nullopt;
            }
            default: {
                // '?': unknown, ambiguous, or a value given to a switch ("--headless=1").
                const std::string_view name = word.substr(0, word.find('='));
                // Tells a switch with a value from an unknown option. "--headless=1" is cut to
                // "--headless", matches a row without a value and gets "takes no value"; "--foo=1"
                // matches none and is quoted whole.
                bool isSwitch = false;
                for (const OptionSpec& spec : kOptions) isSwitch = isSwitch || (!spec.value && name == std::string("--") + spec.name);
                error = isSwitch ? std::string(name) + " takes no value" : "unknown option " + quoted(word);
                return std::nullopt;
            }
        }
    }
    if (optind < argc) {
        error = "unexpected argument " + quoted(argv[optind]);
        return std::nullopt;
    }
    // Options of the window mean nothing without one: asking for them headless is a mistake.
    if (o.headless) {
        const char* windowOnly = o.screenshotPath ? "--screenshot" : o.timing ? "--timing" : o.gles ? "--gles" : nullptr;
        if (windowOnly) {
            error = std::string(windowOnly) + " needs a window; it means nothing with --headless";
            return std::nullopt;
        }
    }
    // A replay takes its seed, settings, save, length and player from the file.
    if (o.replayPath) {
        // Names the first clash found, in this order. stressTables counts as given from 0 up,
        // because 0 is a real request and -1 means absent.
        const char* clash = o.autoplay                ? "--autoplay"
                            : o.seed                  ? "--seed"
                            : o.savePath              ? "--save"
                            : o.settingsPath          ? "--settings"
                            : o.seconds               ? "--seconds"
                            : o.recordPath            ? "--record"
                            : o.stressTables >= 0     ? "--stress-tables"
                            : o.stressWaiters > 0     ? "--stress-waiters"
                            : o.devKeys               ? "--dev-keys"
                                                      : nullptr;
        if (clash) {
            error = std::string("--replay takes the session from its file; ") + clash + " cannot be given with it";
            return std::nullopt;
        }
    }
    return o;
}

// An existing target is judged by itself; for a missing one, the folder that would hold it is
// judged. The answer holds for the moment of the call, as nothing is created or reserved.
std::optional<std::string> screenshotPathProblem(const std::string& path) {
    namespace fs = std::filesystem;
    // With an error_code, status does not throw. A failed lookup gives a status that does not
    // count as existing, so it goes on to the folder checks.
    std::error_code ec;
    const fs::path file(path);
    const fs::file_status status = fs::status(file, ec);
    if (fs::exists(status)) {
        // Folders, devices and pipes end here. status follows links, so a link to a regular file
        // passes.
        if (!fs::is_regular_file(status)) return "it is there and is not a regular file";
        if (::access(path.c_str(), W_OK) != 0) return std::string("the file cannot be written (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    // True for a path that ends in a slash, such as "shots/".
    if (!file.has_filename()) return "it names a folder, not a file";
    // A bare name such as "shot.png" has no parent path and would go into the current folder.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const fs::file_status folderStatus = fs::status(folder, ec);
    if (!fs::exists(folderStatus)) return "the folder " + folder.string() + " does not exist";
    if (!fs::is_directory(folderStatus)) return folder.string() + " is not a folder";
    // Creating a file takes both write and search permission (X_OK) on its folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "the folder " + folder.string() + " cannot be written (" + std::strerror(errno) + ")";
    return std::nullopt;
}

}  // namespace sp
