// Quitting the game (SIGTERM, as Ctrl-C or closing the session does) in every network state:
// the server down, never accepting, never answering, dripping its answer, and a host-name lookup
// that hangs. In each the game must exit while the stalled peer still holds on: the peers below
// let go only after the process has ended, and the hanging lookup would give up only after a
// minute (it leaves a mark when it does, which must never be there).
//
// The hanging lookup: this libcurl resolves names with its threaded resolver (the C library's
// getaddrinfo on a thread of its own; no c-ares, so no resolver address can be set per transfer),
// so the game is started with a small library preloaded whose getaddrinfo hangs for one name.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "support/GameProcess.h"
#include "net/StallingPeer.h"
#include "net/TlsTestServer.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::GameProcess;
using test::StallingPeer;

constexpr const char* kStalledHost = "stalled-dns.test";
// Logged once the session has started (its network requests under way): from then on SIGTERM
// reaches the game's own handler, not the default action that kills the process.
constexpr const char* kSessionStarted = "[FirebaseLog]: initialized";

bool waitFor(const std::function<bool()>& done, double seconds = 20.0) {
    const auto limit = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < limit) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

class Quit : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(dir_); }

    /// Starts a headless game (no time limit) whose services are at base.
    std::unique_ptr<GameProcess> startGame(const std::string& base, std::vector<std::pair<std::string, std::string>> env = {}) {
        const std::string settings = (dir_ / "settings.json").string();
        test::writeBytes(settings, R"({"services": {"device_service": ")" + base + R"(", "game_data_server": ")" + base +
                                       R"(", "connect_timeout_seconds": 60, "timeout_seconds": 60}})");
        GameProcess::Launch launch;
        launch.args = {"--headless", "--autoplay", "--seed", "1", "--save", (dir_ / "save.db").string(), "--settings",
                       settings, "--log", "info"};
        launch.env = std::move(env);
        return std::make_unique<GameProcess>(launch);
    }

    /// Waits until the game's session runs (a slow start under load takes seconds).
    static bool started(GameProcess& game) { return game.waitForError(kSessionStarted, 120.0); }

    /// SIGTERM, then the wait for the exit; returns the seconds it took.
    double quit(GameProcess& game, GameProcess::Result& result) {
        const auto start = Clock::now();
        game.signal(SIGTERM);
        result = game.wait();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    fs::path dir_ = test::makeTempDir();
};

TEST_F(Quit, TheGameQuitsWhileAPeerStalls) {
    const struct {
        const char* name;
        StallingPeer::Mode mode;
    } cases[] = {
        {"never accepting", StallingPeer::Mode::NeverAccepting},
        {"never answering", StallingPeer::Mode::NeverAnswering},
        {"dripping", StallingPeer::Mode::Dripping},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StallingPeer peer(c.mode);
        auto game = startGame(peer.base());
        ASSERT_TRUE(started(*game)) << "the game's session never started";
        if (c.mode != StallingPeer::Mode::NeverAccepting) {
            ASSERT_TRUE(waitFor([&] { return peer.holdsConnection(); }));
        }
        GameProcess::Result r;
        const double seconds = quit(*game, r);
        EXPECT_EQ(r.status, 0) << r.err;
        // The peer still holds its connection from the game's side: the process ended first.
        if (c.mode != StallingPeer::Mode::NeverAccepting) {
            EXPECT_TRUE(peer.holdsConnection());
        }
        std::printf("quit, server %s: %.3f s\n", c.name, seconds);
    }
}

TEST_F(Quit, TheGameQuitsWithTheServerDown) {
    auto game = startGame("https://127.0.0.1:" + std::to_string(test::closedLoopbackPort()));
    ASSERT_TRUE(started(*game)) << "the game's session never started";
    GameProcess::Result r;
    const double seconds = quit(*game, r);
    EXPECT_EQ(r.status, 0) << r.err;
    std::printf("quit, server down: %.3f s\n", seconds);
}

TEST_F(Quit, TheGameQuitsWhileAHostNameLookupHangs) {
    const std::string mark = (dir_ / "lookup-entered").string();
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // A sanitizer build wants its runtime first among the libraries; the preloaded one comes first.
    asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
    auto game = startGame(std::string("https://") + kStalledHost,
                          {{"LD_PRELOAD", SUNPETAL_STALLED_DNS_SHIM},
                           {"SUNPETAL_TEST_STALLED_HOST", kStalledHost},
                           {"SUNPETAL_TEST_STALL_MARK", mark},
                           {"ASAN_OPTIONS", asan},
                           {"http_proxy", ""}, {"https_proxy", ""}, {"HTTP_PROXY", ""}, {"HTTPS_PROXY", ""},
                           {"all_proxy", ""}, {"ALL_PROXY", ""}});
    ASSERT_TRUE(waitFor([&] { return fs::exists(mark); })) << "the lookup was never made";
    GameProcess::Result r;
    const double seconds = quit(*game, r);
    EXPECT_EQ(r.status, 0) << r.err;
    // The game ended while the lookup still hung: it never waited for it to give up.
    EXPECT_FALSE(fs::exists(mark + ".gave-up"));
    std::printf("quit, host-name lookup hanging: %.3f s\n", seconds);
}

}  // namespace
}  // namespace sp
