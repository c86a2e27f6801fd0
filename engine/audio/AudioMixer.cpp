#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace sp {

AudioMixer::AudioMixer(int outputRate, int maxVoices) : rate_(outputRate > 0 ? outputRate : 44100),
                                                          maxVoices_(std::max(1, maxVoices)) {}

void AudioMixer::addVoice(Voice v) {
    v.serial = ++serial_;
    if (static_cast<int>(voices_.size()) >= maxVoices_) {
        // Drop the oldest one-shot (or the oldest voice) to make room.
        auto victim = std::min_element(voices_.begin(), voices_.end(), [](const Voice& a, const Voice& b) {
            if (a.oneShot != b.oneShot) return a.oneShot;
            return a.serial < b.serial;
        });
        voices_.erase(victim);
    }
    voices_.push_back(std::move(v));
}

void AudioMixer::play(ChannelKey channel, const ClipRef& clip) {
    std::lock_guard<std::mutex> lock(mutex_);
    channels_.try_emplace(channel);
    std::erase_if(voices_, [&](const Voice& v) { return v.channel == channel && !v.oneShot; });
    if (clip && !clip->samples.empty()) addVoice({channel, clip, 0.0, false, 0});
}

void AudioMixer::playOneShot(ChannelKey channel, const ClipRef& clip) {
    std::lock_guard<std::mutex> lock(mutex_);
    channels_.try_emplace(channel);
    if (clip && !clip->samples.empty()) addVoice({channel, clip, 0.0, true, 0});
}

void AudioMixer::stop(ChannelKey channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(voices_, [&](const Voice& v) { return v.channel == channel && !v.oneShot; });
}

void AudioMixer::release(ChannelKey channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(voices_, [&](const Voice& v) { return v.channel == channel; });
    channels_.erase(channel);
}

void AudioMixer::setMuted(ChannelKey channel, bool muted) {
    std::lock_guard<std::mutex> lock(mutex_);
    channels_[channel].muted = muted;
}

void AudioMixer::setVolume(ChannelKey channel, float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    channels_[channel].volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioMixer::setPitch(ChannelKey channel, float pitch) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A non-positive or absurd pitch would stall or race through the clip: keep it sane.
    channels_[channel].pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.05f, 8.0f) : 1.0f;
}

void AudioMixer::setLoop(ChannelKey channel, bool loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    channels_[channel].loop = loop;
}

bool AudioMixer::isPlaying(ChannelKey channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(),
                       [&](const Voice& v) { return v.channel == channel && !v.oneShot; });
}

int AudioMixer::activeVoices() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(voices_.size());
}

void AudioMixer::setMasterVolume(float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    master_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioMixer::mix(float* out, int frames) {
    std::fill(out, out + static_cast<std::size_t>(frames) * 2, 0.0f);
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& v : voices_) {
        const ChannelState& ch = channels_[v.channel];
        const auto& s = v.clip->samples;
        const double step = ch.pitch * static_cast<double>(v.clip->sampleRate) / rate_;
        const float gain = ch.muted ? 0.0f : ch.volume * master_;
        const bool loop = ch.loop && !v.oneShot;
        const double len = static_cast<double>(s.size());
        for (int i = 0; i < frames; ++i) {
            if (v.position >= len) {
                if (!loop) break;
                v.position = std::fmod(v.position, len);
            }
            const auto i0 = static_cast<std::size_t>(v.position);
            const std::size_t i1 = i0 + 1 < s.size() ? i0 + 1 : (loop ? 0 : i0);
            const float f = static_cast<float>(v.position - static_cast<double>(i0));
            const float sample = (s[i0] + (s[i1] - s[i0]) * f) * gain;
            out[i * 2] += sample;
            out[i * 2 + 1] += sample;
            v.position += step;
        }
    }
    std::erase_if(voices_, [&](const Voice& v) {
        const bool loop = channels_[v.channel].loop && !v.oneShot;
        return !loop && v.position >= static_cast<double>(v.clip->samples.size());
    });
    // Soft limit so stacked cues never clip harshly.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::tanh(out[i]);
}

}  // namespace sp
