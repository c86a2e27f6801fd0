// The shipped windowed game is heard: its output is captured through SDL's disk audio driver
// (float32 stereo at 44.1 kHz, written as the device plays it) while the bot plays, and the
// capture must hold the music and the cues, without gaps.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TestWorld.h"

namespace {

constexpr int kRate = 44100;

// The left and right samples of a capture, interleaved.
std::vector<float> captureGame(const std::filesystem::path& dir, double seconds) {
    const std::string raw = (dir / "out.raw").string();
    std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw + " SDL_VIDEODRIVER=offscreen ";
#ifdef SANITIZED_BUILD
    // LeakSanitizer's exit-time tracer crashes (signal 11, "LeakSanitizer has encountered a fatal
    // error") while the disk audio thread and the software GL's threads are up; the leak check of
    // the windowed game is left to the other windowed tests. Address and UB checks stay on.
    const char* asan = std::getenv("ASAN_OPTIONS");
    cmd += "ASAN_OPTIONS='" + std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0' ";
#endif
    cmd += std::string(SUNPETAL_BINARY) + " --autoplay --seconds " + std::to_string(seconds) + " --seed 1 --save " +
           (dir / "s.db").string() + " >" + (dir / "log.txt").string() + " 2>&1";
    const int st = std::system(cmd.c_str());
    if (!(WIFEXITED(st) && WEXITSTATUS(st) == 0)) {
        // The folder goes with the test: show the end of what the game wrote.
        std::ifstream logIn(dir / "log.txt");
        std::string log((std::istreambuf_iterator<char>(logIn)), std::istreambuf_iterator<char>());
        if (log.size() > 3000) log = log.substr(log.size() - 3000);
        ADD_FAILURE() << "the windowed game failed (status " << st << "):\n" << log;
    }
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> samples;
    float pair[2];
    while (in.read(reinterpret_cast<char*>(pair), sizeof pair)) samples.insert(samples.end(), pair, pair + 2);
    return samples;
}

struct Figures {
    std::size_t frames = 0;
    std::size_t firstSound = 0;     ///< first frame that is not exact silence
    double rmsDb = -200.0;          ///< level from the first sound on
    std::size_t longestGap = 0;     ///< longest run of exact silence between sounds, frames
};

Figures measure(const std::vector<float>& s) {
    Figures f;
    f.frames = s.size() / 2;
    while (f.firstSound < f.frames && s[f.firstSound * 2] == 0.f && s[f.firstSound * 2 + 1] == 0.f) ++f.firstSound;
    if (f.firstSound == f.frames) return f;
    double sum = 0.0;
    std::size_t run = 0;
    for (std::size_t i = f.firstSound; i < f.frames; ++i) {
        const double l = s[i * 2], r = s[i * 2 + 1];
        sum += (l * l + r * r) / 2.0;
        // A gap counts when sound follows it: the silence after the game quits is no dropout.
        if (l == 0.0 && r == 0.0) {
            ++run;
        } else {
            f.longestGap = std::max(f.longestGap, run);
            run = 0;
        }
    }
    f.rmsDb = 10.0 * std::log10(std::max(1e-20, sum / static_cast<double>(f.frames - f.firstSound)));
    return f;
}

TEST(SoundCapture, TheShippedGamePlaysItsMusicAndCues) {
    const auto dir = sp::test::makeTempDir();
    const std::vector<float> s = captureGame(dir, 6.0);
    const Figures f = measure(s);
    std::printf("captured %.2f s: first sound at %.3f s, level %.1f dBFS, longest gap %.1f ms\n",
                static_cast<double>(f.frames) / kRate, static_cast<double>(f.firstSound) / kRate, f.rmsDb,
                1000.0 * static_cast<double>(f.longestGap) / kRate);
    ASSERT_GT(f.frames, static_cast<std::size_t>(kRate)) << "the disk driver wrote less than a second";
    ASSERT_LT(f.firstSound, f.frames) << "the game was silent";
    // The music alone is far above this (about -30 dBFS RMS).
    EXPECT_GT(f.rmsDb, -45.0) << "the game was nearly silent";
    // The music rings on between its notes: no run of exact silence once it has started.
    EXPECT_LT(f.longestGap, static_cast<std::size_t>(kRate / 1000)) << "a dropout in the music";
    std::filesystem::remove_all(dir);
}

}  // namespace
