// The settings panel's switches (sound, music, vibration) are saved when tapped and come back as
// they were after a restart: the labels, the speaker, the music channel and the vibration switch,
// for each switch alone and for all of them, switched off and on again.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/GameSession.h"
#include "engine/audio/AudioChannel.h"
#include "engine/core/Log.h"
#include "engine/device/Vibration.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiCanvas.h"
#include "restaurant/AudioManager.h"
#include "restaurant/SettingsPanel.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

struct Switches {
    bool sound = true, music = true, vibration = true;
};

/// The shipped game on a save file, at a phone's size.
struct Game {
    explicit Game(const std::string& save) {
        GameSession::Setup setup;
        setup.savePath = save;
        session = std::make_unique<GameSession>(setup);
        session->input().setScreenSize({540.f, 960.f});
        frames(5);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) session->step(1.f / 60.f);
    }
    SceneObject* object(const std::string& name) {  // hidden ones included
        for (UiCanvas* canvas : session->world().findAll<UiCanvas>())
            for (UiElement* e : canvas->object().getComponentsInChildren<UiElement>(true))
                if (e->object().name() == name) return &e->object();
        return nullptr;
    }
    /// A finger's tap on the button's centre, as a player makes it.
    void tap(const std::string& name) {
        SceneObject* o = object(name);
        ASSERT_NE(o, nullptr) << name;
        const glm::vec2 at = o->getComponent<UiButtonElement>()->screenPosition();
        session->input().pushPointerDown(at);
        frames(1);
        session->input().pushPointerUp(at);
        frames(2);  // and a frame for what the tap opened to start
    }
    SettingsPanel& panel() { return *object("SettingsPanel")->getComponent<SettingsPanel>(); }  // hidden or shown
    /// What the game shows and does for each switch, read from the game's own parts (the panel
    /// is opened to read its labels, and left as it was).
    void expectShown(const Switches& want) {
        const bool wasOpen = object("SettingsPanel")->activeSelf();
        if (!wasOpen) tap("SettingsButton");
        ASSERT_TRUE(object("SettingsPanel")->activeSelf()) << "the gear did not open the panel";
        SettingsPanel& p = panel();
        EXPECT_EQ(p.soundLabel->text, want.sound ? "Sound  ON" : "Sound  OFF");
        EXPECT_EQ(p.musicLabel->text, want.music ? "Music  ON" : "Music  OFF");
        EXPECT_EQ(p.vibrationLabel->text, want.vibration ? "Vibration  ON" : "Vibration  OFF");
        AudioManager* audio = session->world().findFirst<AudioManager>();
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->soundToggle, want.sound);
        EXPECT_EQ(p.musicOn(), want.music);
        AudioChannel* music = p.music.get();
        ASSERT_NE(music, nullptr);
        EXPECT_EQ(music->muted(), !(want.sound && want.music));
        EXPECT_EQ(Vibration::enabled(), want.vibration);
        // Saved as the README says: each key absent while its switch is on.
        PrefStore& store = session->store();
        EXPECT_EQ(store.hasKey("MusicOff"), !want.music);
        EXPECT_EQ(store.hasKey("VibrationOff"), !want.vibration);
        EXPECT_EQ(store.hasKey("Sound"), !want.sound);
        if (!wasOpen) tap("DoneButton");
    }
    std::unique_ptr<GameSession> session;
};

TEST(SettingsSaved, EachSwitchIsSavedAndSurvivesARestart) {
    Log::setEcho(false);
    struct Case {
        const char* what;
        bool sound, music, vibration;  // which switches the player taps
    } cases[] = {
        {"sound alone", true, false, false},
        {"music alone", false, true, false},
        {"vibration alone", false, false, true},
        {"all three", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dir = test::makeTempDir();
        const std::string save = (dir / "prefs.db").string();
        const Switches off{!c.sound, !c.music, !c.vibration};
        {
            Game game(save);
            game.expectShown(Switches{});
            game.tap("SettingsButton");
            ASSERT_TRUE(game.object("SettingsPanel")->activeSelf()) << "the gear did not open the panel";
            if (c.sound) game.tap("SoundSwitch");
            if (c.music) game.tap("MusicSwitch");
            if (c.vibration) game.tap("VibrationSwitch");
            game.expectShown(off);
            game.tap("DoneButton");
            EXPECT_FALSE(game.object("SettingsPanel")->activeSelf());
        }
        Vibration::setEnabled(true);  // a new process starts with it on; the save decides
        {
            Game game(save);
            game.expectShown(off);
            // And back on: saved as on (the keys gone) for the next start.
            game.tap("SettingsButton");
            if (c.sound) game.tap("SoundSwitch");
            if (c.music) game.tap("MusicSwitch");
            if (c.vibration) game.tap("VibrationSwitch");
            game.expectShown(Switches{});
        }
        Vibration::setEnabled(false);
        {
            Game game(save);
            game.expectShown(Switches{});
        }
        Vibration::setEnabled(true);
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
}  // namespace sp
