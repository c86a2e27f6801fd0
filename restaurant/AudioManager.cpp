/*
 * Plays cues by clip name and keeps the mute state, the button picture and the saved key in step,
 * all through SoundToggle, which startup also uses to restore a saved mute.
 */
#include "restaurant/AudioManager.h"

#include "engine/core/World.h"
#include "engine/prefs/PrefStore.h"

namespace sp {

void AudioManager::Play(std::string_view name) {
    ClipRef found;
    // The first clip with the name wins. With no match, found stays empty and replaces the
    // channel's clip.
    for (const ClipRef& c : audioClips) {
        if (c && c->name == name) {
            found = c;
            break;
        }
    }
    AudioChannel* channel = audioSource.get();
    if (!channel) return;
    if (channel->clip != found) channel->clip = found;
    channel->play();
}

void AudioManager::SoundToggle() {
    soundToggle = !soundToggle;
    AudioChannel* cue = audioSource.get();
    AudioChannel* music = bgAudioSource.get();
    UiImageElement* button = audioBtnImage.get();
    if (!soundToggle) {
        if (button) button->picture = audioOff;
        if (cue) cue->setMuted(true);
        if (music) music->setMuted(true);
        world().prefs().setString("Sound", "");
    } else {
        if (button) button->picture = audioOn;
        if (cue) cue->setMuted(false);
        if (music) music->setMuted(false);
        world().prefs().deleteKey("Sound");
    }
}

void AudioManager::onCreated() {
    // Relies on soundToggle still being true here: the flip then lands on off.
    if (world().prefs().hasKey("Sound")) SoundToggle();
}

void PlayCue(World& world, std::string_view cue) {
    if (auto* a = world.findFirst<AudioManager>()) a->Play(cue);
}

}  // namespace sp
