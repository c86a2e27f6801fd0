/*
 * Routes playback requests to two channels: a background track replaces the one before it on the
 * music channel, while win, lose and effect clips go out as one-shots on the effects channel. The
 * first manager created claims the static pointer, and a later one destroys its own object.
 * onStart fills the table that PlaySFX looks kinds up in, so effects requested earlier are silent.
 */
#include "audio_diag/OVAudioManager.h"

#include <algorithm>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace ORVETH::OV {

OVAudioManager* OVAudioManager::instance = nullptr;

void OVAudioManager::onCreated() {
    if (instance != nullptr) {
        // A copy from a reloaded scene: the surviving manager stays in charge.
        world().destroyImmediate(object());
        return;
    }
    instance = this;
    world().keepAcrossReload(object());
    sp::Log::info("ov_adplay in " + object().name());
}

void OVAudioManager::onStart() {
    sfxClipCached.clear();
    for (const SFXClip& entry : sfxClip) sfxClipCached[entry.type] = entry.clip;  // a later entry wins
}

void OVAudioManager::onDestroyed() {
    if (instance == this) instance = nullptr;
}

void OVAudioManager::stopMusicIfPlaying() {
    sp::AudioChannel* music = aSourceMusic.get();
    if (music && music->isPlaying()) music->stop();
}

void OVAudioManager::PlayBG(const sp::ClipRef& clip) {
    sp::AudioChannel* music = aSourceMusic.get();
    if (!music) return;
    if (music->isPlaying()) music->stop();
    music->clip = clip;
    music->play();
}

void OVAudioManager::PlayBGMenu() { PlayBG(bgMenu); }

void OVAudioManager::PlayRandomBG() {
    if (bgMusic.empty()) return;
    // The index is used as drawn, so the upper bound must be exclusive: three tracks need 0, 1 or
    // 2. The check above keeps the range from being empty.
    const int index = world().random().range(0, static_cast<int>(bgMusic.size()));
    PlayBG(bgMusic[static_cast<size_t>(index)]);
}

// Nothing here restarts the music afterwards; it stays stopped until a later PlayBG call.
void OVAudioManager::playSting(const sp::ClipRef& clip) {
    stopMusicIfPlaying();
    PlayOneShotAudio(clip);
}

void OVAudioManager::PlayWin() { playSting(winClip); }

void OVAudioManager::PlayLose() { playSting(loseClip); }

void OVAudioManager::PlayOneShotAudio(const sp::ClipRef& clip) {
    if (sp::AudioChannel* sfx = aSourceSFX.get()) sfx->playOneShot(clip);
}

void OVAudioManager::PlaySFX(SFX kind) {
    auto it = sfxClipCached.find(kind);
    // find, unlike operator[], adds no empty entry for an unknown kind.
    if (it == sfxClipCached.end()) return;
    sp::AudioChannel* sfx = aSourceSFX.get();
    if (!sfx) return;
    if (std::find(RandomizePitchFor.begin(), RandomizePitchFor.end(), kind) != RandomizePitchFor.end())
        sfx->setPitch(world().random().range(0.7f, 1.3f));
    sfx->playOneShot(it->second);
}

}  // namespace ORVETH::OV
