#pragma once
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace sp {

/// An audio channel on a scene object: a current clip, play from the start, one-shots layered on
/// top, stop, mute, pitch, volume and looping. Whether it is still playing is worked out from the
/// clip's length and the pitch on real (unscaled) time, so ads that freeze game time do not
/// freeze sound.
class AudioChannel : public Component {
public:
    ClipRef clip;
    bool loop = false;
    bool playOnStart = false;

    void play();
    void playOneShot(const ClipRef& clip);
    void stop();
    bool isPlaying() const;

    bool muted() const { return muted_; }
    void setMuted(bool muted);
    float pitch() const { return pitch_; }
    void setPitch(float pitch);
    float volume() const { return volume_; }
    void setVolume(float volume);
    void setLoop(bool loop);

    /// Number of play() calls so far (tests).
    int plays() const { return plays_; }

protected:
    void onStart() override;
    void onDestroyed() override;

private:
    bool muted_ = false;
    float pitch_ = 1.f;
    float volume_ = 1.f;
    bool playing_ = false;
    double startedAt_ = 0.0;
    int plays_ = 0;
};

}  // namespace sp
