// Touch as a phone delivers it: SDL finger events, put into SDL's queue, reach the game through
// the desktop window and the desktop input bridge; the first finger is the pointer.

#include <gtest/gtest.h>

#include <string>

#include "phone/PhoneGame.h"
#include "restaurant/AudioManager.h"
#include "restaurant/Customer.h"
#include "restaurant/Food.h"
#include "restaurant/Joystick.h"
#include "restaurant/Table.h"
#include "support/FingerSteering.h"
#include "support/TestWorld.h"

namespace sp::test {
namespace {

// Each test plays a whole game in a 720 x 1280 window, with its save file in a temporary folder
// that TearDown removes. The finger and window helpers only put events into SDL's queue; the next
// game_.frame() polls them, hands them to the session and then steps the world by 1/60 s. So the
// tests alternate events with frames, and read the outcome from the joystick, the player and the
// audio component afterwards. Pixel positions count from the bottom-left.
class Touch : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here also keeps the test body from running, so no body touches a game whose
        // session was never made.
        if (!game_.open(Screen{720, 1280, 320.f, 0.f}, (dir_ / "save.db").string(), 1)) GTEST_SKIP() << game_.error;
        game_.frames(3);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    Joystick& joystick() { return *game_.world().findFirst<Joystick>(); }
    bool joystickShown() { return joystick().center->object().activeInHierarchy(); }
    glm::vec3 player() { return game_.world().findFirst<PlayerManager>()->object().position(); }
    AudioManager& audio() { return *game_.world().findFirst<AudioManager>(); }
    glm::vec2 centre(const std::string& name) {
        const ScreenRect r = game_.rectOf(name);
        return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    }
    // Down and up go out in separate frames, so the game sees the finger held for one frame before
    // it sees the lift.
    void tap(SDL_FingerID id, glm::vec2 at) {
        game_.finger(SDL_FINGERDOWN, id, at);
        game_.frame();
        game_.finger(SDL_FINGERUP, id, at);
        game_.frame();
    }

    std::filesystem::path dir_ = makeTempDir();
    PhoneGame game_;
};

TEST_F(Touch, AFingerSteersThePlayerToADishAndServesIt) {
    FingerSteering::Hooks hooks;
    hooks.down = [this](glm::vec2 p) { game_.finger(SDL_FINGERDOWN, 11, p); };
    hooks.move = [this](glm::vec2 p) { game_.finger(SDL_FINGERMOTION, 11, p); };
    hooks.up = [this](glm::vec2 p) { game_.finger(SDL_FINGERUP, 11, p); };
    hooks.frame = [this] { game_.frame(); };
    FingerSteering finger(game_.session(), hooks);
    World& world = game_.world();
    // The limit is in game time, not wall time: 30 seconds are about 1800 frames. Each step must
    // therefore run frames, or the clock stands still and the loop never ends. The last call of
    // done() counts a success reached in the final step.
    auto within = [&](double seconds, const std::function<bool()>& done, const std::function<void()>& step) {
        const double end = world.time().time + seconds;
        while (!done() && world.time().time < end) step();
        return done();
    };
    Table* table = nullptr;
    ASSERT_TRUE(within(
        30.0,
        [&] {
            for (Table* t : world.findAll<Table>())
                if (t->isCustomerSit && t->orderedFoodName != "None") table = t;
            return table != nullptr;
        },
        [&] { finger.idle(); }))
        << "nobody sat down";
    const std::string order = table->orderedFoodName;
    Food* waiting = nullptr;
    for (Food* f : world.findAll<Food>())
        if (f->goToPlayerBack && f->foodName == order) waiting = f;
    ASSERT_NE(waiting, nullptr);
    // Copied before the walk, so the target stays where the dish lay even if the food moves when
    // picked up.
    const glm::vec3 dish = waiting->object().position();
    PlayerManager& pm = *world.findFirst<PlayerManager>();
    ASSERT_TRUE(within(
        20.0, [&] { return !pm.collectedFood.empty(); },
        [&] {
            // Aims half a unit short of the dish along z, at y 0: a dish at z 4 is approached at z
            // 3.5.
            if (finger.toward({dish.x, 0.f, dish.z - 0.5f}, 0.08f)) finger.idle();
        }))
        << "the dish was not picked up by touch";
    const glm::vec3 besideChair = table->object().position() + glm::vec3(0.f, 0.f, 1.3f);
    ASSERT_TRUE(within(
        20.0, [&] { return table->isFoodDelivered; },
        [&] {
            if (finger.toward(besideChair, 0.1f)) finger.idle();
        }))
        << "the dish was not served by touch";
}

TEST_F(Touch, ATapOnTheSoundButtonSwitchesTheSound) {
    ASSERT_TRUE(audio().soundToggle);
    tap(3, centre("SoundButton"));
    EXPECT_FALSE(audio().soundToggle);
    EXPECT_TRUE(game_.session().store().hasKey("Sound"));
    // Another finger id can be the pointer now, because the first one has been lifted.
    tap(4, centre("SoundButton"));
    EXPECT_TRUE(audio().soundToggle);
}

TEST_F(Touch, ASecondFingerNeitherStealsTheJoystickNorPressesButtons) {
    const glm::vec2 press{360.f, 320.f};
    game_.finger(SDL_FINGERDOWN, 1, press);
    game_.frame();
    game_.finger(SDL_FINGERMOTION, 1, press + glm::vec2(0.f, 60.f));
    game_.frame();
    ASSERT_TRUE(joystickShown());
    // The drag goes straight up, so y is 1. Were the stick to follow the second finger to (100,
    // 900), the offset from the press would be (-260, 580) and a unit direction's y only about
    // 0.91, far outside the tolerance.
    ASSERT_NEAR(joystick().direction.y, 1.f, 1e-4f);
    const glm::vec3 knob = joystick().knob->object().position();

    // A second finger goes down, drags sideways, taps the sound button and lifts.
    game_.finger(SDL_FINGERDOWN, 2, {600.f, 900.f});
    game_.frame();
    game_.finger(SDL_FINGERMOTION, 2, {100.f, 900.f});
    game_.frame();
    EXPECT_NEAR(joystick().direction.y, 1.f, 1e-4f);
    // Exact equality holds because the first finger sends nothing between the two readings.
    EXPECT_EQ(joystick().knob->object().position(), knob);
    game_.finger(SDL_FINGERUP, 2, {100.f, 900.f});
    game_.frame();
    tap(2, centre("SoundButton"));
    EXPECT_TRUE(joystickShown()) << "the second finger's lift released the joystick";
    EXPECT_NEAR(joystick().direction.y, 1.f, 1e-4f);
    EXPECT_TRUE(audio().soundToggle) << "the second finger pressed a button";

    // The player walks on with the first finger; its lift ends the steering.
    const glm::vec3 before = player();
    game_.frames(20);
    // Dragging up the screen walks the player towards +z.
    EXPECT_GT(player().z, before.z + 0.5f);
    game_.finger(SDL_FINGERUP, 1, press + glm::vec2(0.f, 60.f));
    game_.frame();
    EXPECT_FALSE(joystickShown());
    EXPECT_EQ(joystick().direction, glm::vec2(0.f));
}

// The system takes a touch away when the app leaves the foreground (focus lost, minimised, the
// activity paused): the joystick lets go, the player stops, and a button held at that moment is
// not clicked. The finger's own late lift changes nothing.
struct Away {
    const char* name;
    Uint32 leaveType;
    // Read only when the matching type is SDL_WINDOWEVENT; an app event is told by its type alone,
    // so its row holds 0 here.
    Uint8 leave;
    Uint32 backType;
    Uint8 back;
};

// Touch already derives from Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class CancelledTouch : public Touch, public ::testing::WithParamInterface<Away> {
protected:
    void leave() {
        const Away& a = GetParam();
        if (a.leaveType == SDL_WINDOWEVENT) PhoneGame::windowEvent(a.leave);
        else PhoneGame::appEvent(a.leaveType);
    }
    void comeBack() {
        const Away& a = GetParam();
        if (a.backType == SDL_WINDOWEVENT) PhoneGame::windowEvent(a.back);
        else PhoneGame::appEvent(a.backType);
    }
};

TEST_P(CancelledTouch, ReleasesTheJoystickAndClicksNothing) {
    const glm::vec2 press{360.f, 320.f};
    game_.finger(SDL_FINGERDOWN, 5, press);
    game_.frame();
    game_.finger(SDL_FINGERMOTION, 5, press + glm::vec2(60.f, 0.f));
    game_.frames(10);
    ASSERT_GT(joystick().direction.x, 0.5f);
    leave();
    // The first frame handles the event before its step, so the world pauses without moving on;
    // the others show that it stays paused.
    game_.frames(5);
    EXPECT_TRUE(game_.world().paused());
    comeBack();
    game_.frame();
    EXPECT_FALSE(game_.world().paused());
    EXPECT_FALSE(joystickShown());
    EXPECT_EQ(joystick().direction, glm::vec2(0.f));
    const glm::vec3 stopped = player();
    game_.finger(SDL_FINGERMOTION, 5, press + glm::vec2(120.f, 0.f));
    // Move and lift are polled in the same frame, as a late burst from a finger the game has
    // already let go.
    game_.finger(SDL_FINGERUP, 5, press + glm::vec2(120.f, 0.f));
    game_.frames(20);
    EXPECT_LT(flatDistance(player(), stopped), 0.05f) << "the player walked on after the touch was cancelled";

    // A finger resting on the sound button when the app leaves does not click it.
    game_.finger(SDL_FINGERDOWN, 6, centre("SoundButton"));
    game_.frame();
    leave();
    game_.frame();
    comeBack();
    game_.frames(2);
    // The lift lands on the button itself, so only the cancelled press keeps it from being a
    // click, which would turn soundToggle false.
    game_.finger(SDL_FINGERUP, 6, centre("SoundButton"));
    game_.frames(2);
    EXPECT_TRUE(audio().soundToggle);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CancelledTouch,
    ::testing::Values(Away{"FocusLost", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED},
                      Away{"Minimised", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED},
                      Away{"ActivityPaused", SDL_APP_WILLENTERBACKGROUND, 0, SDL_APP_DIDENTERFOREGROUND, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sp::test
