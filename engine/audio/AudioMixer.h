#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace sp {

/// Mixes mono clips into an interleaved stereo float stream. Each channel has one main voice
/// (play restarts it, stop ends it, loop repeats it) and any number of one-shot voices layered on
/// top; mute, volume and pitch apply to all of the channel's voices. Pitch resamples (linear
/// interpolation), so 2 plays an octave up in half the time. Thread-safe: the main thread changes
/// channels while the audio thread calls mix().
class AudioMixer {
public:
    using ChannelKey = std::uintptr_t;

    explicit AudioMixer(int outputRate = 44100, int maxVoices = 32);

    void play(ChannelKey channel, const ClipRef& clip);
    void playOneShot(ChannelKey channel, const ClipRef& clip);
    /// Ends the channel's main voice; its one-shots play out.
    void stop(ChannelKey channel);
    /// Ends every voice of the channel and forgets it.
    void release(ChannelKey channel);
    void setMuted(ChannelKey channel, bool muted);
    void setVolume(ChannelKey channel, float volume);
    void setPitch(ChannelKey channel, float pitch);
    void setLoop(ChannelKey channel, bool loop);
    bool isPlaying(ChannelKey channel) const;
    int activeVoices() const;

    void setMasterVolume(float volume);
    int outputRate() const { return rate_; }

    /// Writes `frames` stereo frames (2 floats each) to `out`.
    void mix(float* out, int frames);

private:
    struct Voice {
        ChannelKey channel;
        ClipRef clip;
        double position = 0.0;  // in clip samples
        bool oneShot = false;
        std::uint64_t serial = 0;
    };
    struct ChannelState {
        bool muted = false;
        float volume = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
    };
    void addVoice(Voice v);

    mutable std::mutex mutex_;
    int rate_;
    int maxVoices_;
    float master_ = 0.8f;
    std::map<ChannelKey, ChannelState> channels_;
    std::vector<Voice> voices_;
    std::uint64_t serial_ = 0;
};

}  // namespace sp
