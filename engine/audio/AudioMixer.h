#pragma once
#include <atomic>
#include <chrono>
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
///
/// Nothing clicks: a voice that is cut (by a new play on its channel, by stop or release) fades
/// out over the fade time; mute and volume glide there; pausing fades the whole output out and
/// holds every voice where it was, resuming fades it back in. A fade time of 0 makes every one of
/// these a hard cut.
///
/// Timing: play, one-shot and stop may carry the time of the game frame that asked for them
/// (seconds on the frame clock). The mixer maps frame times onto its output stream at a fixed
/// offset, so two sounds asked for 50 ms of frame time apart start exactly 50 ms of samples apart,
/// wherever the audio buffers happen to begin. The offset is set by the first timed command (one
/// buffer ahead of the stream) and moves only when a command would start in the past (the game
/// fell behind: it moves later) or too far ahead (the stream fell behind: it moves earlier). A
/// command that came too late (a game running slower than real time, frames over 0.1 s) is
/// placed by when it arrived, measured from the last mix, so late sounds keep their real-time
/// spacing instead of piling up at buffer starts. Commands without a time take effect at once.
class AudioMixer {
public:
    using ChannelKey = std::uintptr_t;
    static constexpr double kNow = -1.0;  ///< "no frame time": at the start of the next mix
    static constexpr float kDefaultFadeSeconds = 0.005f;

    explicit AudioMixer(int outputRate = 44100, int maxVoices = 32);

    void play(ChannelKey channel, const ClipRef& clip, double frameTime = kNow);
    void playOneShot(ChannelKey channel, const ClipRef& clip, double frameTime = kNow);
    /// Ends the channel's main voice; its one-shots play out.
    void stop(ChannelKey channel, double frameTime = kNow);
    /// Ends every voice of the channel (fading out) and forgets the channel.
    void release(ChannelKey channel);
    void setMuted(ChannelKey channel, bool muted);
    void setVolume(ChannelKey channel, float volume);
    void setPitch(ChannelKey channel, float pitch);
    void setLoop(ChannelKey channel, bool loop);
    /// A main voice plays or is about to start (a play waiting for its sample counts).
    bool isPlaying(ChannelKey channel) const;
    /// Voices sounding or fading out, and plays waiting for their sample.
    int activeVoices() const;

    void setMasterVolume(float volume);
    int outputRate() const { return rate_; }
    /// Length of every fade (cut, stop, mute, volume, pause); 0 for hard cuts.
    void setFadeSeconds(float seconds);
    /// The application is in the background (true) or back: the output fades to exact silence and
    /// every voice holds its place until it resumes.
    void setPaused(bool paused);
    /// The platform's audio focus: lost while another app (a full-screen ad) takes the screen.
    /// Without it the output pauses as in setPaused; both must allow it for sound to play.
    void setAudioFocus(bool held);
    /// Frames written by mix() so far.
    std::int64_t mixedFrames() const { return mixed_.load(std::memory_order_relaxed); }
    /// How far ahead of the stream the first timed command is placed (default: 1024 frames, one
    /// buffer of the desktop device); the frame clock keeps this offset afterwards.
    void setLeadFrames(int frames);

    /// Writes `frames` stereo frames (2 floats each) to `out`.
    void mix(float* out, int frames);

private:
    struct Voice {
        ChannelKey channel;
        ClipRef clip;
        double position = 0.0;  // in clip samples
        bool oneShot = false;
        std::uint64_t serial = 0;
        float env = 1.0f;        // fade envelope
        bool dying = false;      // fading out, then removed
        bool orphan = false;     // its channel was released: fixed gain and pitch
        float orphanGain = 1.0f;
        float orphanPitch = 1.0f;
    };
    struct ChannelState {
        bool muted = false;
        float volume = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        float gain = 1.0f;  // the gain now, gliding to target()
        bool sounding = false;  // had a voice in the last render
        float target() const { return muted ? 0.0f : volume; }
    };
    struct Command {
        enum Kind { Play, OneShot, Stop } kind;
        ChannelKey channel;
        ClipRef clip;
        double frameTime;
        std::int64_t at = 0;  // output frame, resolved by mix()
        std::uint64_t order = 0;
        std::chrono::steady_clock::time_point pushed{};
    };
    void push(Command c);
    void startCommand(const Command& c);
    void addVoice(Voice v);
    void fadeOutMain(ChannelKey channel);
    void render(float* out, int frames);
    std::int64_t resolve(const Command& c, int frames);

    mutable std::mutex mutex_;
    int rate_;
    int maxVoices_;
    float master_ = 1.0f;
    float fadeStep_;  // envelope change per frame (1: instant)
    std::map<ChannelKey, ChannelState> channels_;
    std::vector<Voice> voices_;
    std::vector<Command> pending_;
    std::uint64_t serial_ = 0;
    std::uint64_t order_ = 0;
    std::atomic<std::int64_t> mixed_{0};
    bool paused_ = false;
    bool focus_ = true;
    float outputEnv_ = 1.0f;  // the pause fade
    bool offsetSet_ = false;
    double offset_ = 0.0;  // output frame = frameTime * rate + offset
    int leadFrames_ = 1024;
    bool mixedBefore_ = false;  // the last mix: where it started and when
    std::int64_t lastMixStart_ = 0;
    std::chrono::steady_clock::time_point lastMixWall_{};
    float duck_ = 1.0f;  // gain of the channels another voice ducks
    ChannelKey duckOwner_ = 0;
};

}  // namespace sp
