// The app lifecycle of a phone: in the background (window minimised, focus lost, the activity
// paused) game time and the sound stop and the store holds everything; on return play resumes.
// A process killed in the background loses nothing that was on screen.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/sdl2/SdlAudioDevice.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/UiTextElement.h"
#include "phone/PhoneGame.h"
#include "restaurant/AudioManager.h"
#include "restaurant/CanvasUiManager.h"
#include "restaurant/GameManager.h"
#include "support/TestWorld.h"

namespace sp::test {
namespace {

TEST(Background, GameTimeAndSoundStopAndResume) {
    SdlAudioDevice audio;
    PhoneGame game;
    if (!game.open(Screen{720, 1280, 320.f, 0.f}, "", 1, &audio)) GTEST_SKIP() << game.error;
    game.frames(30);
    const double before = game.world().time().time;
    ASSERT_GT(before, 0.4);
    PhoneGame::windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    game.frames(30, true);
    EXPECT_TRUE(game.world().paused());
    EXPECT_EQ(game.world().time().time, before) << "game time ran in the background";
    EXPECT_TRUE(audio.paused());
    PhoneGame::windowEvent(SDL_WINDOWEVENT_RESTORED);
    game.frames(30);
    EXPECT_FALSE(game.world().paused());
    EXPECT_FALSE(audio.paused());
    EXPECT_NEAR(game.world().time().time, before + 0.5, 0.02);
}

// The child half of the kill test (runs only when started by it): plays, switches the sound off
// by touch, gains money, goes to the background, tells what the HUD shows and waits for the kill.
TEST(Background, ChildPlaysThenWaitsInTheBackground) {
    const char* save = std::getenv("SUNPETAL_BACKGROUND_CHILD_SAVE");
    if (!save) GTEST_SKIP() << "started by KillInTheBackgroundLosesNothingOnScreen";
    PhoneGame game;
    if (!game.open(Screen{720, 1280, 320.f, 0.f}, save, 1)) {
        std::printf("no-gl\n");
        std::fflush(stdout);
        return;
    }
    game.frames(10, true);
    const ScreenRect r = game.rectOf("SoundButton");
    const glm::vec2 sound{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    game.finger(SDL_FINGERDOWN, 1, sound);
    game.frame();
    game.finger(SDL_FINGERUP, 1, sound);
    game.frame(true);
    GameManager& gm = *game.world().findFirst<GameManager>();
    gm.AddMoney(1234);
    game.frame(true);
    // A change made outside a frame just before the app leaves (a platform callback) is kept too.
    gm.AddMoney(5);
    PhoneGame::windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PhoneGame::windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    game.frame(true);
    // The amount the counter shows (it may still be counting up to it).
    const std::string shown = game.world().findFirst<CanvasUiManager>()->targetText();
    std::printf("background %s %d\n", shown.c_str(), game.world().paused() ? 1 : 0);
    std::fflush(stdout);
    for (;;) {
        game.frame(true);
        usleep(5000);
    }
}

TEST(Background, KillInTheBackgroundLosesNothingOnScreen) {
    const auto dir = makeTempDir();
    const std::string save = (dir / "save.db").string();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A fresh process of this test program, running only the child half.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        setenv("SUNPETAL_BACKGROUND_CHILD_SAVE", save.c_str(), 1);
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) _exit(3);
        execl(self, self, "--gtest_filter=Background.ChildPlaysThenWaitsInTheBackground", static_cast<char*>(nullptr));
        _exit(4);
    }
    close(out[1]);
    FILE* from = fdopen(out[0], "r");
    char line[512];
    std::string report;
    while (std::fgets(line, sizeof line, from)) {
        report = line;
        if (report.rfind("background ", 0) == 0 || report.rfind("no-gl", 0) == 0) break;
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::fclose(from);
    if (report.rfind("no-gl", 0) == 0) GTEST_SKIP() << "no GL context";
    ASSERT_EQ(report.rfind("background ", 0), 0u) << "the child ended early: " << report;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(report, "background $1239 1\n");

    PrefStore store(save);
    EXPECT_EQ(store.getInt("MoneyAmount"), 1239);
    EXPECT_TRUE(store.hasKey("Sound")) << "the sound switch set by touch was lost";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sp::test
