#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioChannel.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/ui/UiImageElement.h"

namespace sp {

/// Plays the named sound cues on one channel and owns the sound switch, which mutes the cue and
/// music channels and survives restarts through the key "Sound" (present = sound off).
class AudioManager : public Component {
public:
    std::vector<ClipRef> audioClips;
    Ref<AudioChannel> audioSource;    ///< the cue channel
    Ref<AudioChannel> bgAudioSource;  ///< the background-music channel
    bool soundToggle = true;          ///< true while sound is on
    std::string audioOn;              ///< picture of the sound button while sound is on
    std::string audioOff;             ///< picture while sound is off
    Ref<UiImageElement> audioBtnImage;

    /// Plays the cue whose clip is named name on the cue channel, from its start.
    void Play(std::string_view name);
    /// Flips the sound switch (bound to the HUD's sound button).
    void SoundToggle();

    void visitRefs(RefVisitor& v) override {
        v(audioSource);
        v(bgAudioSource);
        v(audioBtnImage);
    }

protected:
    void onCreated() override;
};

/// Plays a cue on the scene's single AudioManager, looked up at each call; nothing without one.
void PlayCue(World& world, std::string_view cue);

}  // namespace sp
