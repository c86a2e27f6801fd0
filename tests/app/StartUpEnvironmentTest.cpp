// The game started where a newcomer starts it: a terminal without a display, a user who may not
// look into the home folder that the settings lookup points at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/GameProcess.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

namespace fs = std::filesystem;
using test::GameProcess;
using test::has;

class StartUpEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::makeTempDir().string();
        fs::permissions(dir, fs::perms::all);  // children may run as "nobody"
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir + "/home", fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    std::string dir;
};

#ifdef SUNPETAL_DESKTOP_BINARY
// No display and no driver asked for: SDL would fall through to a driver that shows nothing and
// the game would run unseen. It stops at once with the window error instead.
TEST_F(StartUpEnvironment, WithoutADisplayTheWindowedGameSaysSoAndExitsWithOne) {
    const auto r = GameProcess::run(
        {{"--seconds", "5", "--save", dir + "/p.db"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}, false});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "cannot open the game window: no display was found")) << r.err;
    EXPECT_TRUE(has(r.err, "(use --headless to run without one)")) << r.err;
}
#endif

// The per-user settings file lies behind a folder this user may not search (another user's home,
// mode 0700): a warning naming the path and the reason, then the game runs with the defaults. The
// same file given with --settings is still an error.
TEST_F(StartUpEnvironment, AnUnreachableDefaultSettingsFolderIsAWarningAndTheGameStarts) {
    const std::string config = dir + "/home/.config";
    fs::create_directories(config + "/sunpetal-diner");
    const std::string settings = config + "/sunpetal-diner/settings.json";
    std::ofstream(settings) << "{\"developer_keys\": false}";
    // Root's children run as "nobody", for whom 0700 shuts the folder; another user shuts it for
    // itself too by taking every permission away.
    fs::permissions(dir + "/home", ::geteuid() == 0 ? fs::perms::owner_all : fs::perms::none);
    const GameProcess::Launch start{{"--headless", "--seconds", "1", "--save", dir + "/p.db", "--report"},
                                    {{"XDG_CONFIG_HOME", config}},
                                    true};
    const auto r = GameProcess::run(start);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string warning =
        "[warning] settings: the settings file " + settings + " cannot be reached (Permission denied); starting without it";
    EXPECT_TRUE(has(r.err, warning)) << r.err;
    EXPECT_FALSE(has(r.err, "not a regular file")) << r.err;
    EXPECT_FALSE(has(r.err, "[error]")) << r.err;
    EXPECT_EQ(test::lastLineJson(r.out)["errors"], 0);

    GameProcess::Launch given = start;
    given.args.push_back("--settings");
    given.args.push_back(settings);
    const auto g = GameProcess::run(given);
    EXPECT_EQ(g.status, 2) << g.err;
    const std::string reason = "settings file " + settings + " cannot be reached (Permission denied)";
    EXPECT_TRUE(has(g.err, reason)) << g.err;
    EXPECT_EQ(g.err.find("Permission denied"), g.err.rfind("Permission denied")) << "the reason is named once: " << g.err;
}

}  // namespace
}  // namespace sp
