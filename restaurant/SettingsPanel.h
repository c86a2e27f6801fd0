#pragma once
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiTextElement.h"

namespace sp {

class AudioManager;
class AudioChannel;

/// The settings panel behind the HUD's gear button: sound (the same switch as the speaker
/// button), music and vibration, each saved at once, and the reload button. Music off is kept
/// under "MusicOff", vibration off under "VibrationOff" (absent: on), like "Sound".
class SettingsPanel : public Component {
  public:
    Ref<SceneObject> panel;         ///< shown and hidden by Toggle
    Ref<AudioManager> audio;        ///< its sound switch, shared with the speaker button
    Ref<AudioChannel> music;        ///< the music channel
    Ref<UiTextElement> soundLabel, musicLabel, vibrationLabel;

    void Toggle();
    void ToggleSound();
    void ToggleMusic();
    void ToggleVibration();
    bool musicOn() const { return musicOn_; }

    void visitRefs(RefVisitor& v) override {
        v(panel);
        v(audio);
        v(music);
        v(soundLabel);
        v(musicLabel);
        v(vibrationLabel);
    }

  protected:
    void onStart() override;
    void onUpdate() override;

  private:
    void apply();
    void findAudio();
    bool musicOn_ = true;
};

}  // namespace sp
