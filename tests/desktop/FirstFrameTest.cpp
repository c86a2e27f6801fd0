// The windowed game's first presented frame is not held back by the network: with the services
// down or stalling it comes as soon as with no services set, and the game still quits promptly.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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
    cmd += std::string(SUNPETAL_BINARY) + " --timing --seconds 0.1 --seed 1 --save " + (dir / "t.db").string();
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
                        << "\", \"timeout_seconds\": 30}, \"remote_config\": {\"url\": \"" << base << "/rc\"}}";
    return path;
}

TEST(FirstFrame, IsNotHeldBackByServicesThatAreDownOrStall) {
    const auto dir = sp::test::makeTempDir();
    sp::test::RawTcpServer stalling("", true);
    const struct {
        const char* what;
        std::string settings;
    } cases[] = {
        {"no services set", ""},
        {"services down", writeSettings(dir, "down.json", sp::test::closedLoopbackPort())},
        {"services stalling", writeSettings(dir, "stall.json", stalling.port())},
    };
    double best[3] = {1e9, 1e9, 1e9};
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(cases[i].what);
            const WindowedRun r = runWindowed(cases[i].settings, dir);
            ASSERT_GT(r.firstFrameMs, 0) << "the windowed game did not report its first frame";
            // A stalled transfer (30 s time-out) does not keep the game from quitting.
            EXPECT_LT(r.wallSeconds, 10.0);
            best[i] = std::min(best[i], r.firstFrameMs);
        }
    }
    std::printf("first presented frame (best of 3): no services %.1f ms, down %.1f ms, stalling %.1f ms\n", best[0],
                best[1], best[2]);
    // Waiting on the network would cost seconds (the connect time-out is 5 s, the transfer one 30 s);
    // the margin only absorbs the noise of a shared machine.
    EXPECT_LT(best[1], best[0] * 1.5 + 150.0);
    EXPECT_LT(best[2], best[0] * 1.5 + 150.0);
    std::filesystem::remove_all(dir);
}

}  // namespace
