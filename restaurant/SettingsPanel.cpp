#include "restaurant/SettingsPanel.h"

#include "engine/audio/AudioChannel.h"
#include "engine/core/World.h"
#include "engine/device/Vibration.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiElement.h"
#include "restaurant/AudioManager.h"

namespace sp {
namespace {

const char* onOff(bool on) { return on ? "ON" : "OFF"; }

}  // namespace

void SettingsPanel::findAudio() {
    // The scene may be built before its sound switch can be looked up: it is found on first use.
    if (!audio) audio = Ref<AudioManager>(world().findFirst<AudioManager>());
    if (!music)
        if (AudioManager* a = audio.get()) music = a->bgAudioSource;
}

void SettingsPanel::onStart() {
    findAudio();
    musicOn_ = !world().prefs().hasKey("MusicOff");
    Vibration::setEnabled(!world().prefs().hasKey("VibrationOff"));
    apply();
}

void SettingsPanel::onUpdate() {
    // The sound switch may also change from the speaker button, which unmutes the music with
    // the sound: music stays off while its own switch is.
    const bool soundOn = audio.get() ? audio->soundToggle : true;
    if (AudioChannel* m = music.get(); m && m->muted() != (!soundOn || !musicOn_)) m->setMuted(!soundOn || !musicOn_);
    if (UiTextElement* t = soundLabel.get()) {
        const std::string want = std::string("Sound  ") + onOff(soundOn);
        if (t->text != want) t->text = want;
    }
}

void SettingsPanel::apply() {
    const bool soundOn = audio.get() ? audio->soundToggle : true;
    if (AudioChannel* m = music.get()) m->setMuted(!soundOn || !musicOn_);
    if (UiTextElement* t = soundLabel.get()) t->text = std::string("Sound  ") + onOff(soundOn);
    if (UiTextElement* t = musicLabel.get()) t->text = std::string("Music  ") + onOff(musicOn_);
    if (UiTextElement* t = vibrationLabel.get()) t->text = std::string("Vibration  ") + onOff(Vibration::enabled());
}

void SettingsPanel::Toggle() {
    SceneObject* p = panel.get();
    if (!p) return;
    if (p->activeSelf()) {
        p->setActive(false);
        return;
    }
    // One modal panel at a time: with the away panel or the hire sheet open, the gear does nothing.
    if (UiCanvas::activeModal(world())) return;
    p->setActive(true);
}

void SettingsPanel::ToggleSound() {
    findAudio();
    if (AudioManager* a = audio.get()) a->SoundToggle();
    apply();
}

void SettingsPanel::ToggleMusic() {
    musicOn_ = !musicOn_;
    if (musicOn_) world().prefs().deleteKey("MusicOff");
    else world().prefs().setString("MusicOff", "1");
    apply();
}

void SettingsPanel::ToggleVibration() {
    const bool on = !Vibration::enabled();
    Vibration::setEnabled(on);
    if (on) world().prefs().deleteKey("VibrationOff");
    else world().prefs().setString("VibrationOff", "1");
    apply();
}

}  // namespace sp
