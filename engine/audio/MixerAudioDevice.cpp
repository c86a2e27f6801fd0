/*
 * Passes channel requests on to one AudioMixer, which knows a channel by its address. A play first
 * pushes the channel's mute, pitch, volume and loop settings, then starts the clip at the time
 * startTime gives; stop uses the same clock. Pause and focus are kept here as well as passed on.
 */
#include "engine/audio/MixerAudioDevice.h"

#include <algorithm>

#include "engine/audio/AudioChannel.h"
#include "engine/core/World.h"

namespace sp {

double MixerAudioDevice::startTime(const AudioChannel& channel) {
    const GameTime& t = channel.time();
    const double due = channel.world().scheduler().runningDue();
    if (due < 0.0 || t.timeScale <= 0.f) return t.unscaledTime;
    const double late = (t.time - due) / static_cast<double>(t.timeScale);
    // Lateness is turned back into unscaled seconds: due 0.95, time 1.00 and timeScale 2 give
    // 0.025 s. The clamp keeps the result within the current frame's span.
    return t.unscaledTime - std::clamp(late, 0.0, static_cast<double>(t.unscaledDeltaTime));
}

void MixerAudioDevice::play(const AudioChannel& channel, const ClipRef& clip, bool oneShot) {
    update(channel);
    const double at = startTime(channel);
    if (oneShot) {
        mixer_.playOneShot(key(channel), clip, at);
    } else {
        mixer_.play(key(channel), clip, at);
    }
}

void MixerAudioDevice::stop(const AudioChannel& channel) { mixer_.stop(key(channel), startTime(channel)); }

void MixerAudioDevice::update(const AudioChannel& channel) {
    mixer_.setMuted(key(channel), channel.muted());
    mixer_.setPitch(key(channel), channel.pitch());
    mixer_.setVolume(key(channel), channel.volume());
    mixer_.setLoop(key(channel), channel.loop);
}

void MixerAudioDevice::release(const AudioChannel& channel) { mixer_.release(key(channel)); }

void MixerAudioDevice::setPaused(bool paused) {
    paused_ = paused;
    mixer_.setPaused(paused);
}

void MixerAudioDevice::setAudioFocus(bool held) {
    focus_ = held;
    mixer_.setAudioFocus(held);
}

}  // namespace sp
