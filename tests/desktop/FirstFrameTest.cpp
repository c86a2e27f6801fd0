// The windowed game's first presented frame is not held back by the network: with the services
// down or stalling it comes, and the game quits, without waiting for any transfer.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "net/TlsTestServer.h"
#include "support/TestWorld.h"

namespace {

struct WindowedRun {
    double firstFrameMs = -1;
    double wallSeconds = 0;
};

WindowedRun runWindowed(const std::string& settingsPath, const std::filesystem::path& dir) {
    const std::string out = (dir / "timing.txt").string();
    std::string cmd = "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen ";
    cmd += std::string(SUNPETAL_BINARY) + " --timing --seconds 0.5 --seed 1 --save " + (dir / "t.db").string();
    if (!settingsPath.empty()) cmd += " --settings " + settingsPath;
    cmd += " >" + out + " 2>/dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    const int st = std::system(cmd.c_str());
    WindowedRun r;
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return r;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const auto at = line.find("\"first_frame_ms\": ");
        if (at != std::string::npos) r.firstFrameMs = std::stod(line.substr(at + 18));
    }
    return r;
}

std::string writeSettings(const std::filesystem::path& dir, const std::string& name, int port) {
    const std::string base = "https://127.0.0.1:" + std::to_string(port);
    const std::string path = (dir / name).string();
    std::ofstream(path) << "{\"services\": {\"device_service\": \"" << base << "\", \"game_data_server\": \"" << base
                        << "\", \"timeout_seconds\": 3600}, \"remote_config\": {\"url\": \"" << base << "/rc\"}}";
    return path;
}

TEST(FirstFrame, IsNotHeldBackByServicesThatAreDownOrStall) {
    const auto dir = sp::test::makeTempDir();
    // The stalling server accepts and never answers; the game's transfer time-out is an hour, so a
    // first frame (or a quit) that waited for the network would never come within the test's own
    // time-out. No wall-clock limit is asserted: how soon the frame comes is printed only.
    sp::test::RawTcpServer stalling("", true);
    const struct {
        const char* what;
        std::string settings;
    } cases[] = {
        {"no services set", ""},
        {"services down", writeSettings(dir, "down.json", sp::test::closedLoopbackPort())},
        {"services stalling", writeSettings(dir, "stall.json", stalling.port())},
    };
    double ms[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].what);
        const WindowedRun r = runWindowed(cases[i].settings, dir);
        ASSERT_GT(r.firstFrameMs, 0) << "the windowed game did not report its first frame";
        ms[i] = r.firstFrameMs;
    }
    // The game reached the stalling server, which never answered it: the frames and the quit above
    // happened with that transfer still open.
    for (int i = 0; i < 250 && stalling.accepted() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(stalling.accepted(), 1);
    std::printf("first presented frame: no services %.1f ms, down %.1f ms, stalling %.1f ms\n", ms[0], ms[1], ms[2]);
    std::filesystem::remove_all(dir);
}

}  // namespace
