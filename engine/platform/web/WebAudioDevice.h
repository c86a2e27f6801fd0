#pragma once
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"

namespace sp {

/// The page's sound: a Web Audio context whose script node pulls the engine's AudioMixer
/// (stereo, at the context's rate). Browsers start such a context suspended until the player
/// touches, clicks or types: unlock() (called by WebCanvas on those events) resumes it. Without
/// Web Audio it stays silent; every call still works. One device per page.
class WebAudioDevice : public AudioDevice {
public:
    WebAudioDevice();
    ~WebAudioDevice() override;
    WebAudioDevice(const WebAudioDevice&) = delete;
    WebAudioDevice& operator=(const WebAudioDevice&) = delete;

    void play(const AudioChannel& channel, const ClipRef& clip, bool oneShot) override;
    void stop(const AudioChannel& channel) override;
    void update(const AudioChannel& channel) override;
    void release(const AudioChannel& channel) override;
    /// Suspends the context (the page went to the background) or resumes it.
    void setPaused(bool paused) override;
    bool paused() const { return paused_; }
    AudioMixer& mixer() { return mixer_; }

    /// Resumes the page's audio context after a user gesture (no-op when there is none).
    static void unlock();
    /// Fills frames of interleaved stereo from the page's device (called by the script node).
    static void mixInto(float* out, int frames);

private:
    static AudioMixer::ChannelKey key(const AudioChannel& c) { return reinterpret_cast<AudioMixer::ChannelKey>(&c); }
    AudioMixer mixer_;
    bool paused_ = false;
};

}  // namespace sp
