// Windowed start-up and frame cost against their anchors, measured in turns in one run:
//  - the game's first presented frame after start (--timing's first_frame_ms) against a blank
//    SDL2 + GL window's first present (first_frame), with an empty driver shader cache and an
//    empty game cache ("cold"), and with the game's program cache kept from the run before. The
//    blank window has the game's window settings (no multisampling, "blank_...") and, as the
//    anchor of earlier figures, 4 samples ("blank_msaa4_...");
//  - the game's frame against a clear-and-present of the same window (--timing's frame_ratio),
//    for each multisampling setting.
// Usage: window_ratios [ROUNDS] [--default-only] [--before GAME]
//   (SDL_VIDEODRIVER is set to offscreen unless given)
//   --default-only: every run with an empty settings file (a build without the msaa setting).
//   --before GAME: also starts another build of the game in each round, in turn with this one
//                  ("before_..." figures, its own program cache), for side-by-side figures.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

/// The number after `key` in text (-1 when absent).
double numberAfter(const std::string& text, const std::string& key) {
    const size_t at = text.rfind(key);
    if (at == std::string::npos) return -1.0;
    return std::atof(text.c_str() + at + key.size());
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    bool defaultOnly = false;
    std::string before;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--default-only")
            defaultOnly = true;
        else if (a == "--before" && i + 1 < argc)
            before = argv[++i];
        else
            rounds = std::max(1, std::atoi(a.c_str()));
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const fs::path dir = fs::temp_directory_path() / ("sunpetal-window-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string game = SUNPETAL_BINARY, blank = FIRST_FRAME_BINARY;
    for (int m : {0, 2, 4}) {
        FILE* f = std::fopen((dir / ("msaa" + std::to_string(m) + ".json")).c_str(), "w");
        if (defaultOnly)
            std::fprintf(f, "{}\n");
        else
            std::fprintf(f, "{\"display\": {\"msaa\": %d}}\n", m);
        std::fclose(f);
    }
    std::map<std::string, std::vector<double>> figures;
    int fresh = 0;
    const auto freshDir = [&] { return (dir / ("c" + std::to_string(fresh++))).string(); };
    const std::string keptCache = (dir / "kept-cache").string();
    const auto gameCommand = [&](const std::string& mesa, const std::string& xdg, const std::string& settings,
                                 double seconds, const std::string& binary = {}) {
        return "MESA_SHADER_CACHE_DIR=" + mesa + " XDG_CACHE_HOME=" + xdg + " " + (binary.empty() ? game : binary) +
               " --timing --seconds " +
               std::to_string(seconds) + " --save " + (dir / "save.db").string() + " --settings " +
               (dir / settings).string() + " 2>/dev/null";
    };
    const std::string keptBefore = (dir / "kept-cache-before").string();
    // The kept program caches are made once before the rounds.
    run(gameCommand(freshDir(), keptCache, "msaa0.json", 0.1));
    if (!before.empty()) run(gameCommand(freshDir(), keptBefore, "msaa0.json", 0.1, before));
    const auto firstMs = [&](const std::string& command) { return numberAfter(run(command), "\"first_frame_ms\": "); };
    for (int r = 0; r < rounds; ++r) {
        const double blankMs = numberAfter(run("MESA_SHADER_CACHE_DIR=" + freshDir() + " " + blank), "presented after ");
        const double blank4Ms =
            numberAfter(run("MESA_SHADER_CACHE_DIR=" + freshDir() + " " + blank + " --msaa 4"), "presented after ");
        figures["blank_msaa4_first_present_ms"].push_back(blank4Ms);
        if (!before.empty()) {
            const double coldBefore = firstMs(gameCommand(freshDir(), freshDir(), "msaa0.json", 0.1, before));
            const double keptBeforeMs = firstMs(gameCommand(freshDir(), keptBefore, "msaa0.json", 0.1, before));
            figures["before_game_first_present_cold_ms"].push_back(coldBefore);
            figures["before_game_first_present_kept_programs_ms"].push_back(keptBeforeMs);
            figures["before_first_present_ratio_cold"].push_back(coldBefore / blankMs);
            figures["before_first_present_ratio_cold_vs_blank_msaa4"].push_back(coldBefore / blank4Ms);
        }
        const double coldMs = numberAfter(run(gameCommand(freshDir(), freshDir(), "msaa0.json", 0.1)), "\"first_frame_ms\": ");
        const double keptMs = numberAfter(run(gameCommand(freshDir(), keptCache, "msaa0.json", 0.1)), "\"first_frame_ms\": ");
        const double cold4Ms = numberAfter(run(gameCommand(freshDir(), freshDir(), "msaa4.json", 0.1)), "\"first_frame_ms\": ");
        figures["blank_first_present_ms"].push_back(blankMs);
        figures["game_first_present_cold_ms"].push_back(coldMs);
        figures["game_first_present_kept_programs_ms"].push_back(keptMs);
        figures["game_first_present_cold_msaa4_ms"].push_back(cold4Ms);
        figures["first_present_ratio_cold"].push_back(coldMs / blankMs);
        figures["first_present_ratio_cold_vs_blank_msaa4"].push_back(coldMs / blank4Ms);
        figures["first_present_ratio_kept_programs"].push_back(keptMs / blankMs);
        figures["first_present_ratio_cold_msaa4"].push_back(cold4Ms / blank4Ms);
        const std::string warm = (dir / "warm-mesa").string();
        for (int m : {0, 2, 4}) {
            const std::string out = run(gameCommand(warm, keptCache, "msaa" + std::to_string(m) + ".json", 4.0));
            const std::string k = "msaa" + std::to_string(m);
            figures["frame_ms_" + k].push_back(numberAfter(out, "\"frame_ms_median\": "));
            figures["clear_ms_" + k].push_back(numberAfter(out, "\"clear_ms_median\": "));
            figures["frame_ratio_" + k].push_back(numberAfter(out, "\"frame_ratio\": "));
        }
        if (!before.empty()) {
            const std::string out = run(gameCommand(warm, keptBefore, "msaa0.json", 4.0, before));
            figures["before_frame_ms_msaa0"].push_back(numberAfter(out, "\"frame_ms_median\": "));
            figures["before_frame_ratio_msaa0"].push_back(numberAfter(out, "\"frame_ratio\": "));
        }
    }
    std::printf("%d rounds, medians\n", rounds);
    for (const auto& [name, values] : figures) std::printf("%-40s %.3f\n", name.c_str(), median(values));
    fs::remove_all(dir);
    return 0;
}
