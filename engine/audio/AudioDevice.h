#pragma once
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace sp {

class AudioChannel;

/// Where channels send their sound: the desktop mixer, or the null device that only records.
/// Channels call it on the main thread.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    /// Starts clip on the channel from its beginning (oneShot: layered over what the channel plays).
    virtual void play(const AudioChannel& channel, const ClipRef& clip, bool oneShot) = 0;
    virtual void stop(const AudioChannel& channel) = 0;
    /// Mute, pitch, volume or looping of the channel changed.
    virtual void update(const AudioChannel& channel) = 0;
    /// The channel is going away.
    virtual void release(const AudioChannel& channel) { stop(channel); }
    /// The application went to the background (true) or came back: the output stops and
    /// resumes where it was.
    virtual void setPaused(bool) {}
    /// The platform's audio focus: false while another app (a full-screen ad) has taken the
    /// screen and its sound; the output pauses until it comes back.
    virtual void setAudioFocus(bool) {}
};

/// Plays nothing (headless runs). While recording is on (tests switch it on) it keeps a record of
/// what was played; off, it keeps nothing, so a long headless run holds no growing record.
class NullAudioDevice : public AudioDevice {
public:
    struct Event {
        enum Kind { Play, OneShot, Stop } kind;
        std::string channel;
        std::string clip;
        bool muted;
        float pitch;
    };
    void play(const AudioChannel& channel, const ClipRef& clip, bool oneShot) override;
    void stop(const AudioChannel& channel) override;
    void update(const AudioChannel&) override {}
    void setAudioFocus(bool held) override { focus_ = held; }
    bool audioFocus() const { return focus_; }

    void setRecording(bool on) {
        recording_ = on;
        if (!on) events_.clear();
    }
    bool recording() const { return recording_; }
    const std::vector<Event>& events() const { return events_; }
    /// Names of the clips played (plays and one-shots) in order.
    std::vector<std::string> played() const;
    void clear() { events_.clear(); }

private:
    std::vector<Event> events_;
    bool recording_ = false;
    bool focus_ = true;
};

}  // namespace sp
