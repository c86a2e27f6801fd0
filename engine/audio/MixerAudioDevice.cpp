#include "engine/audio/MixerAudioDevice.h"

#include "engine/audio/AudioChannel.h"

namespace sp {

void MixerAudioDevice::play(const AudioChannel& channel, const ClipRef& clip, bool oneShot) {
    update(channel);
    const double at = channel.time().unscaledTime;
    if (oneShot) {
        mixer_.playOneShot(key(channel), clip, at);
    } else {
        mixer_.play(key(channel), clip, at);
    }
}

void MixerAudioDevice::stop(const AudioChannel& channel) { mixer_.stop(key(channel), channel.time().unscaledTime); }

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
