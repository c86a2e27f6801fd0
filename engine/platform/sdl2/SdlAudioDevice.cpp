#include "engine/platform/sdl2/SdlAudioDevice.h"

#include <SDL.h>

#include "engine/audio/AudioChannel.h"
#include "engine/core/Log.h"

namespace sp {

SdlAudioDevice::SdlAudioDevice() : mixer_(44100) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::info(std::string("No audio device, running silently: ") + SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        Log::info(std::string("No audio device, running silently: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudioDevice::~SdlAudioDevice() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioDevice::callback(void* user, unsigned char* stream, int bytes) {
    auto* self = static_cast<SdlAudioDevice*>(user);
    self->mixer_.mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

void SdlAudioDevice::play(const AudioChannel& channel, const ClipRef& clip, bool oneShot) {
    update(channel);
    if (oneShot) {
        mixer_.playOneShot(key(channel), clip);
    } else {
        mixer_.play(key(channel), clip);
    }
}

void SdlAudioDevice::stop(const AudioChannel& channel) { mixer_.stop(key(channel)); }

void SdlAudioDevice::update(const AudioChannel& channel) {
    mixer_.setMuted(key(channel), channel.muted());
    mixer_.setPitch(key(channel), channel.pitch());
    mixer_.setVolume(key(channel), channel.volume());
    mixer_.setLoop(key(channel), channel.loop);
}

void SdlAudioDevice::release(const AudioChannel& channel) { mixer_.release(key(channel)); }

void SdlAudioDevice::setPaused(bool paused) {
    paused_ = paused;
    // A paused device stops calling the mixer, so the music resumes where it stopped.
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

}  // namespace sp
