#pragma once
#include "engine/audio/MixerAudioDevice.h"

namespace sp {

/// The desktop audio output: an SDL audio device that pulls from the mixer. When no device can be
/// opened it logs one line and stays silent (every call still works). Pausing and the loss of
/// audio focus fade the mixer to silence; the device itself keeps running.
class SdlAudioDevice : public MixerAudioDevice {
public:
    /// Frames per buffer that the device is asked for.
    static constexpr int kBufferFrames = 1024;

    SdlAudioDevice();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    /// True when sound really goes to a device.
    bool open() const { return device_ != 0; }

private:
    static void callback(void* user, unsigned char* stream, int bytes);

    unsigned device_ = 0;
};

}  // namespace sp
