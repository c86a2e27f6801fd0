#pragma once
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"

namespace sp {

/// An audio device that sends every channel into an AudioMixer. Plays, one-shots and stops carry
/// the time of the frame that asked for them (the world's unscaled clock), so the mixer starts
/// them at that frame's place in the stream, not at the next buffer. The platform's output pulls
/// from mixer(); so can a test, a frame at a time.
class MixerAudioDevice : public AudioDevice {
public:
    explicit MixerAudioDevice(int outputRate = 44100) : mixer_(outputRate) {}

    void play(const AudioChannel& channel, const ClipRef& clip, bool oneShot) override;
    void stop(const AudioChannel& channel) override;
    void update(const AudioChannel& channel) override;
    void release(const AudioChannel& channel) override;
    void setPaused(bool paused) override;
    void setAudioFocus(bool held) override;
    bool paused() const { return paused_; }
    bool audioFocus() const { return focus_; }

    AudioMixer& mixer() { return mixer_; }

    /// When a sound the channel starts now belongs: the frame's time on the unscaled clock;
    /// inside a delayed call, the time the call was due (never before the previous frame), so a
    /// call repeated every 50 ms sounds every 50 ms however the frames fall.
    static double startTime(const AudioChannel& channel);

private:
    static AudioMixer::ChannelKey key(const AudioChannel& c) { return reinterpret_cast<AudioMixer::ChannelKey>(&c); }

    AudioMixer mixer_;
    bool paused_ = false;
    bool focus_ = true;
};

}  // namespace sp
