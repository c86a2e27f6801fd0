#pragma once
#include <memory>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"

namespace sp {

/// The desktop audio output: an SDL audio device fed by an AudioMixer. When no device can be
/// opened it logs one line and stays silent (every call still works).
class SdlAudioDevice : public AudioDevice {
public:
    SdlAudioDevice();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    void play(const AudioChannel& channel, const ClipRef& clip, bool oneShot) override;
    void stop(const AudioChannel& channel) override;
    void update(const AudioChannel& channel) override;
    void release(const AudioChannel& channel) override;
    void setPaused(bool paused) override;
    bool paused() const { return paused_; }

    /// True when sound really goes to a device.
    bool open() const { return device_ != 0; }
    AudioMixer& mixer() { return mixer_; }

private:
    static void callback(void* user, unsigned char* stream, int bytes);
    static AudioMixer::ChannelKey key(const AudioChannel& c) { return reinterpret_cast<AudioMixer::ChannelKey>(&c); }

    AudioMixer mixer_;
    unsigned device_ = 0;
    bool paused_ = false;
};

}  // namespace sp
