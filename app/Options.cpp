#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace sp {
namespace {

bool parseDouble(std::string_view s, double& out) {
    if (s.empty()) return false;
    std::string tmp(s);
    char* end = nullptr;
    out = std::strtod(tmp.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

bool parseU64(std::string_view s, uint64_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool parseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

std::string usageText() {
    return "usage: sunpetal-diner [options]\n"
           "  (none)              windowed game; save in the per-user data folder\n"
           "  --headless          no window, no audio device; fixed 1/60 s frames, as fast as possible\n"
           "  --autoplay          the player bot plays through the same input path as a person\n"
           "  --seconds N         stop after N seconds of game time (decimal allowed)\n"
           "  --seed N            seed of every random draw (default: from the clock, printed in the log)\n"
           "  --save PATH         preference store file\n"
           "  --settings PATH     settings file (JSON): service hosts, ad unit ids, stand-in behaviour,\n"
           "                      device profile, developer keys\n"
           "  --report            on exit, print one JSON object of run statistics as the last stdout line\n"
           "  --screenshot PATH   windowed: write the last frame as a PNG before exiting\n"
           "  --dev-keys          switch the developer keyboard shortcuts on (P, R, M, S)\n"
           "  --gles              windowed: render on an OpenGL ES 3.0 context (the phone's API)\n"
           "  --stress-tables N   a generated restaurant with N active tables (benchmarks)\n"
           "  --stress-waiters M  with M hired waiters (benchmarks)\n"
           "  --timing            windowed: measure frame times and start-up, print them\n"
           "  --help              this text\n";
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string_view& out) -> bool {
            if (i + 1 >= argc) {
                error = std::string(a) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (a == "--headless") o.headless = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--report") o.report = true;
        else if (a == "--dev-keys") o.devKeys = true;
        else if (a == "--timing") o.timing = true;
        else if (a == "--gles") o.gles = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--seconds") {
            if (!value(v)) return std::nullopt;
            double d;
            if (!parseDouble(v, d) || d < 0) {
                error = "--seconds needs a non-negative number, got '" + std::string(v) + "'";
                return std::nullopt;
            }
            o.seconds = d;
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            uint64_t s;
            if (!parseU64(v, s)) {
                error = "--seed needs a whole number, got '" + std::string(v) + "'";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--save") {
            if (!value(v)) return std::nullopt;
            o.savePath = std::string(v);
        } else if (a == "--settings") {
            if (!value(v)) return std::nullopt;
            o.settingsPath = std::string(v);
        } else if (a == "--screenshot") {
            if (!value(v)) return std::nullopt;
            o.screenshotPath = std::string(v);
        } else if (a == "--stress-tables" || a == "--stress-waiters") {
            if (!value(v)) return std::nullopt;
            int n;
            if (!parseInt(v, n) || n < 0 || n > 100000) {
                error = std::string(a) + " needs a whole number from 0, got '" + std::string(v) + "'";
                return std::nullopt;
            }
            (a == "--stress-tables" ? o.stressTables : o.stressWaiters) = n;
        } else {
            error = "unknown option '" + std::string(a) + "'";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace sp
