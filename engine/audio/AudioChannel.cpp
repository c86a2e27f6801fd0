/*
 * Builds audio clips and forwards a scene object's sound requests to the world's audio device, if
 * there is one. A channel updates its own state (start time, pitch, volume, mute) before it calls
 * the device, so the device can read the new values and isPlaying() gives an answer without asking
 * it. The null device logs requests as events instead of sounding them, and only while recording
 * is on.
 */
#include "engine/audio/AudioChannel.h"

#include <cmath>

#include "engine/audio/AudioDevice.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace sp {

std::shared_ptr<const AudioClip> AudioClip::make(std::string name, float lengthSeconds) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->length = lengthSeconds;
    return c;
}

std::shared_ptr<const AudioClip> AudioClip::fromSamples(std::string name, std::vector<float> samples, int rate) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->sampleRate = rate > 0 ? rate : 44100;
    // Worked out before the samples are moved away below: 22050 samples at 44100 Hz give 0.5 s.
    c->length = static_cast<float>(samples.size()) / static_cast<float>(c->sampleRate);
    c->samples = std::move(samples);
    return c;
}

void NullAudioDevice::play(const AudioChannel& ch, const ClipRef& clip, bool oneShot) {
    if (!recording_) return;
    events_.push_back({oneShot ? Event::OneShot : Event::Play, ch.object().name(), clip ? clip->name : "",
                       ch.muted(), ch.pitch()});
}

void NullAudioDevice::stop(const AudioChannel& ch) {
    if (!recording_) return;
    events_.push_back({Event::Stop, ch.object().name(), "", ch.muted(), ch.pitch()});
}

std::vector<std::string> NullAudioDevice::played() const {
    std::vector<std::string> out;
    for (auto& e : events_)
        if (e.kind != Event::Stop) out.push_back(e.clip);
    return out;
}

void AudioChannel::play() {
    ++plays_;
    // A null clip still counts as a play and still reaches the device, but leaves the channel not
    // playing.
    playing_ = clip != nullptr;
    startedAt_ = world().time().unscaledTime;
    if (auto* d = world().audio()) d->play(*this, clip, false);
}

void AudioChannel::playOneShot(const ClipRef& c) {
    if (!c) return;
    if (auto* d = world().audio()) d->play(*this, c, true);
}

void AudioChannel::stop() {
    playing_ = false;
    if (auto* d = world().audio()) d->stop(*this);
}

bool AudioChannel::isPlaying() const {
    if (!playing_ || !clip) return false;
    if (loop) return true;
    // A 3 s clip at pitch 1.5 counts as finished after 2 s of real time.
    const double elapsed = (world().time().unscaledTime - startedAt_) * std::fabs(pitch_);
    return elapsed < clip->length;
}

void AudioChannel::setMuted(bool m) {
    muted_ = m;
    if (auto* d = world().audio()) d->update(*this);
}

void AudioChannel::setPitch(float p) {
    pitch_ = p;
    if (auto* d = world().audio()) d->update(*this);
}

void AudioChannel::setVolume(float v) {
    volume_ = v < 0.f ? 0.f : (v > 1.f ? 1.f : v);
    if (auto* d = world().audio()) d->update(*this);
}

void AudioChannel::setLoop(bool l) {
    loop = l;
    if (auto* d = world().audio()) d->update(*this);
}

void AudioChannel::onStart() {
    if (playOnStart) play();
}

void AudioChannel::onDestroyed() {
    // The null device inherits a release() that calls stop(), so while recording it logs a Stop
    // here.
    if (auto* d = world().audio()) d->release(*this);
}

}  // namespace sp
