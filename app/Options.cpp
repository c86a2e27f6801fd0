#include "app/Options.h"

#include <getopt.h>

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

#ifndef SUNPETAL_VERSION
#error "SUNPETAL_VERSION comes from the project version in CMake"
#endif

namespace sp {
namespace {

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
    kRecord,
    kReplay,
    kVersion,
    kHelp,
};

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
    {"stress-tables", kStressTables, "N", "a generated restaurant with N active tables (benchmarks)"},
    {"stress-waiters", kStressWaiters, "M", "with M hired waiters (benchmarks)"},
    {"timing", kTiming, nullptr, "windowed: measure frame times and start-up, print them"},
    {"gles", kGles, nullptr, "windowed: render on an OpenGL ES 3.0 context (the phone's API)"},
    {"record", kRecord, "PATH", "write a replay of the session to PATH as it runs (docs/replay.md)"},
    {"replay", kReplay, "PATH",
     "play the session recorded in PATH again (headless or windowed); seed,\n"
     "settings and save come from the file, the save on disk is not touched"},
    {"version", kVersion, nullptr, "print the version and exit"},
    {"help", kHelp, nullptr, "this text"},
};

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
    const auto dot = s.find('.');
    const std::string_view whole = s.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return false;
    if ((!whole.empty() && !allDigits(whole)) || (!fraction.empty() && !allDigits(fraction))) return false;
    const std::string text(s);
    out = std::strtod(text.c_str(), nullptr);
    return out <= Options::kMaxSeconds;
}

template <typename T>
bool parseWhole(std::string_view s, T max, T& out) {
    if (!allDigits(s)) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out <= max;
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

std::string usageText() {
    constexpr std::size_t kHelpColumn = 22;
    std::string out = "usage: sunpetal-diner [options]\n";
    out += "  (none)              windowed game; save in the per-user data folder\n";
    for (const OptionSpec& o : kOptions) {
        std::string head = std::string("  --") + o.name;
        if (o.value) head += std::string(" ") + o.value;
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

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    std::vector<option> table;
    for (const OptionSpec& o : kOptions) table.push_back({o.name, o.value ? required_argument : no_argument, nullptr, o.id});
    table.push_back({nullptr, 0, nullptr, 0});

    Options o;
    // "+": stop at the first word that is not an option (reported below) instead of reordering;
    // ":": a missing value is told apart from an unknown option. optind = 0 restarts the scan.
    optind = 0;
    opterr = 0;
    for (;;) {
        const int previous = optind == 0 ? 1 : optind;
        const int c = getopt_long(argc, argv, "+:h", table.data(), nullptr);
        if (c == -1) break;
        const std::string_view word = previous < argc ? argv[previous] : "";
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
            case kSeed: {
                uint64_t s = 0;
                if (!parseWhole<uint64_t>(v, UINT64_MAX, s)) {
                    error = "--seed needs a whole number from 0 to 18446744073709551615, got " + quoted(v);
                    return std::nullopt;
                }
                o.seed = s;
                break;
            }
            case kSave:
            case kSettings:
            case kScreenshot: {
                const char* name = c == kSave ? "--save" : c == kSettings ? "--settings" : "--screenshot";
                if (v.empty()) {
                    error = std::string(name) + " needs a path, got an empty one";
                    return std::nullopt;
                }
                (c == kSave ? o.savePath : c == kSettings ? o.settingsPath : o.screenshotPath) = std::string(v);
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
            case kStressTables:
            case kStressWaiters: {
                const char* name = c == kStressTables ? "--stress-tables" : "--stress-waiters";
                int n = 0;
                if (!parseWhole<int>(v, Options::kMaxStress, n)) {
                    error = std::string(name) + " needs a whole number from 0 to " + std::to_string(Options::kMaxStress) +
                            ", got " + quoted(v);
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
    // A replay takes its seed, settings, save, length and player from the file.
    if (o.replayPath) {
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

}  // namespace sp
