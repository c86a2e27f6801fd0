/*
 * Turns play, stop and gain requests into a stereo stream. Timed commands wait in pending_ until
 * mix() gives them an output frame; it renders up to that frame, applies the command and carries
 * on, so a sound can start in the middle of a buffer. render() adds the voices into the output,
 * then moves the shared gains on by the frames it covered, so that consecutive pieces join without
 * a step. mutex_ guards this state: push() and the public setters take it, while startCommand(),
 * addVoice(), fadeOutMain(), resolve() and render() expect it to be held already.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace sp {
namespace {

// The gain `steps` frames on from `from`, gliding to `to` by `step` per frame.
float glide(float from, float to, float step, int steps) {
    // Worked out from the starting value, so a voice can ask for the gain at any frame without
    // changing shared state. From 1 to 0 by 0.25, three steps give 0.25 and five stop at 0.
    const float d = step * static_cast<float>(steps);
    return from < to ? std::min(to, from + d) : std::max(to, from - d);
}

// Linear up to the knee, then bending smoothly towards 1: stacked cues never clip harshly, and
// everything at a normal level passes untouched.
float softLimit(float x) {
    constexpr float kKnee = 0.75f;
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    // The curve leaves the knee with slope 1, so there is no corner where the two parts meet; an
    // input of 1.0 comes out at about 0.94.
    const float y = kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee));
    return x < 0.0f ? -y : y;
}

constexpr float kDuckAttackSeconds = 0.03f;
constexpr float kDuckReleaseSeconds = 0.45f;

}  // namespace

AudioMixer::AudioMixer(int outputRate, int maxVoices) : rate_(outputRate > 0 ? outputRate : 44100),
                                                          maxVoices_(std::max(1, maxVoices)) {
    // Needs rate_ to be set already, and gives fadeStep_ its first value.
    setFadeSeconds(kDefaultFadeSeconds);
}

void AudioMixer::setFadeSeconds(float seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    const float frames = std::isfinite(seconds) ? seconds * static_cast<float>(rate_) : 0.0f;
    // The default 0.005 s at 44100 Hz is 220.5 frames, a step of about 0.0045. A time shorter than
    // one frame, negative or not finite gives 1, which the other methods take as a hard cut.
    fadeStep_ = frames >= 1.0f ? 1.0f / frames : 1.0f;
}

void AudioMixer::setLeadFrames(int frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    leadFrames_ = std::max(0, frames);
}

void AudioMixer::addVoice(Voice v) {
    v.serial = ++serial_;
    if (static_cast<int>(voices_.size()) >= maxVoices_) {
        // Make room: a voice that is fading out first, else the oldest one-shot, else the oldest voice.
        auto victim = std::min_element(voices_.begin(), voices_.end(), [](const Voice& a, const Voice& b) {
            // The smallest voice is the one to give up. Serials only grow, so the lowest is the
            // oldest, and the list is not empty here because maxVoices_ is at least 1.
            if (a.dying != b.dying) return a.dying;
            if (a.oneShot != b.oneShot) return a.oneShot;
            return a.serial < b.serial;
        });
        voices_.erase(victim);
    }
    voices_.push_back(std::move(v));
}

void AudioMixer::fadeOutMain(ChannelKey channel) {
    const bool hard = fadeStep_ >= 1.0f;
    std::erase_if(voices_, [&](Voice& v) {
        // One-shots play on through a new play or a stop, and a voice already fading keeps the
        // envelope it has reached.
        if (v.channel != channel || v.oneShot || v.dying || v.orphan) return false;
        if (hard) return true;
        // The voice stays in the list; render() removes it once its envelope reaches 0.
        v.dying = true;
        return false;
    });
}

void AudioMixer::startCommand(const Command& c) {
    channels_.try_emplace(c.channel);
    switch (c.kind) {
        case Command::Play:
            // Runs before the clip is checked, so playing a null or sampleless clip still ends the
            // current main voice.
            fadeOutMain(c.channel);
            // Only clips with samples become voices; render() relies on this when it indexes the
            // samples and wraps by their count.
            if (c.clip && !c.clip->samples.empty()) addVoice({c.channel, c.clip, 0.0, false, 0});
            break;
        case Command::OneShot:
            if (c.clip && !c.clip->samples.empty()) addVoice({c.channel, c.clip, 0.0, true, 0});
            break;
        case Command::Stop:
            fadeOutMain(c.channel);
            break;
    }
}

void AudioMixer::push(Command c) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (c.frameTime < 0.0 || !std::isfinite(c.frameTime)) {
        // Without a usable frame time the command skips the queue, and its voice is in place when
        // the next mix begins.
        startCommand(c);
        return;
    }
    channels_.try_emplace(c.channel);
    c.order = ++order_;
    // Marks the command as not placed yet; mix() resolves it once and then keeps the result.
    c.at = -1;
    c.pushed = std::chrono::steady_clock::now();
    pending_.push_back(std::move(c));
}

void AudioMixer::play(ChannelKey channel, const ClipRef& clip, double frameTime) {
    push({Command::Play, channel, clip, frameTime});
}

void AudioMixer::playOneShot(ChannelKey channel, const ClipRef& clip, double frameTime) {
    push({Command::OneShot, channel, clip, frameTime});
}

void AudioMixer::stop(ChannelKey channel, double frameTime) { push({Command::Stop, channel, nullptr, frameTime}); }

void AudioMixer::release(ChannelKey channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A command left in the queue would create the channel again when startCommand() ran it.
    std::erase_if(pending_, [&](const Command& c) { return c.channel == channel; });
    const auto it = channels_.find(channel);
    const float gain = it != channels_.end() ? it->second.gain : 1.0f;
    const float pitch = it != channels_.end() ? it->second.pitch : 1.0f;
    const bool hard = fadeStep_ >= 1.0f;
    std::erase_if(voices_, [&](Voice& v) {
        if (v.channel != channel || v.orphan) return false;
        if (hard) return true;
        v.orphan = true;
        v.dying = true;
        // The voice outlives the channel's state, so it carries the gain reached so far, not the
        // target, and fades from the level being heard.
        v.orphanGain = gain;
        v.orphanPitch = pitch;
        return false;
    });
    // A channel that later uses the same key starts from default settings, and the orphan flag
    // keeps it from controlling the old voices.
    if (it != channels_.end()) channels_.erase(it);
}

void AudioMixer::setMuted(ChannelKey channel, bool muted) {
    std::lock_guard<std::mutex> lock(mutex_);
    channels_[channel].muted = muted;
}

void AudioMixer::setVolume(ChannelKey channel, float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    channels_[channel].volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

void AudioMixer::setPitch(ChannelKey channel, float pitch) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A non-positive or absurd pitch would stall or race through the clip: keep it sane.
    channels_[channel].pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.05f, 8.0f) : 1.0f;
}

void AudioMixer::setLoop(ChannelKey channel, bool loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    channels_[channel].loop = loop;
}

bool AudioMixer::isPlaying(ChannelKey channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
        // The play or stop queued last outranks the voices sounding now; one-shots say nothing
        // about the main voice.
        if (it->channel != channel || it->kind == Command::OneShot) continue;
        return it->kind == Command::Play && it->clip && !it->clip->samples.empty();
    }
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) {
        return v.channel == channel && !v.oneShot && !v.dying && !v.orphan;
    });
}

int AudioMixer::activeVoices() const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto waiting = std::count_if(pending_.begin(), pending_.end(), [](const Command& c) {
        return c.kind != Command::Stop && c.clip && !c.clip->samples.empty();
    });
    return static_cast<int>(voices_.size() + static_cast<std::size_t>(waiting));
}

void AudioMixer::setMasterVolume(float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    master_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

void AudioMixer::setPaused(bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = paused;
}

void AudioMixer::setAudioFocus(bool held) {
    std::lock_guard<std::mutex> lock(mutex_);
    focus_ = held;
}

std::int64_t AudioMixer::resolve(const Command& c, int frames) {
    const std::int64_t start = mixed_.load(std::memory_order_relaxed);
    const double scaled = c.frameTime * static_cast<double>(rate_);
    if (!offsetSet_) {
        // With a lead of 1024 at 44100 Hz and nothing mixed yet, a first command at 2.0 s gets
        // offset 1024 - 88200 = -87176 and lands on frame 1024; one at 2.05 s then lands 2205
        // frames later, on 3229.
        offset_ = static_cast<double>(start + leadFrames_) - scaled;
        offsetSet_ = true;
    }
    auto at = static_cast<std::int64_t>(std::llround(scaled + offset_));
    if (at < start) {
        // The frame came too late for its place: place it by when it arrived, one lead after
        // the last mix began, and every later frame keeps the new distance.
        std::int64_t arrived = start;
        if (mixedBefore_) {
            const double since = std::chrono::duration<double>(c.pushed - lastMixWall_).count();
            // If the last mix began at frame 4410 and the command arrived 10 ms after it, a lead
            // of 1024 at 44100 Hz gives 4410 + 1024 + 441 = 5875.
            arrived = lastMixStart_ + leadFrames_ + static_cast<std::int64_t>(std::llround(since * rate_));
        }
        at = std::max(start, arrived);
        offset_ = static_cast<double>(at) - scaled;
    } else if (at > start + frames + 8 * std::max(leadFrames_, 256)) {
        // The stream has fallen far behind the frame clock (a stalled device): catch up.
        offset_ -= static_cast<double>(at - (start + leadFrames_));
        at = start + leadFrames_;
    }
    return at;
}

void AudioMixer::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + static_cast<std::size_t>(frames) * 2, 0.0f);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto wall = std::chrono::steady_clock::now();
    const std::int64_t start = mixed_.load(std::memory_order_relaxed);
    const bool silent = paused_ || !focus_;
    // Once the pause fade has reached 0, commands stay queued, while the frame count below still
    // advances through the silence.
    if (!(silent && outputEnv_ <= 0.0f)) {
        for (Command& c : pending_)
            if (c.at < 0) c.at = resolve(c, frames);
        // Stable, so commands on the same frame run in the order they were pushed: a stop followed
        // by a play leaves the new sound running.
        std::stable_sort(pending_.begin(), pending_.end(),
                         [](const Command& a, const Command& b) { return a.at < b.at; });
        int pos = 0;
        std::size_t done = 0;
        for (; done < pending_.size(); ++done) {
            const Command& c = pending_[done];
            const auto offset = static_cast<int>(std::max<std::int64_t>(0, c.at - start));
            // The queue is sorted, so everything from here on belongs to a later mix.
            if (offset >= frames) break;
            // With commands at offsets 100 and 300 of a 512-frame buffer, this renders frames 0 to
            // 99, then 100 to 299, and the call after the loop renders the rest.
            if (offset > pos) render(out + static_cast<std::size_t>(pos) * 2, offset - pos);
            pos = std::max(pos, offset);
            startCommand(c);
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
        if (pos < frames) render(out + static_cast<std::size_t>(pos) * 2, frames - pos);
    }
    mixed_.store(start + frames, std::memory_order_relaxed);
    mixedBefore_ = true;
    lastMixStart_ = start;
    lastMixWall_ = wall;
    // The limiter bends the sum of all voices, so it has to wait until every piece is rendered.
    for (int i = 0; i < frames * 2; ++i) out[i] = softLimit(out[i]);
}

void AudioMixer::render(float* out, int frames) {
    const float outTarget = (paused_ || !focus_) ? 0.0f : 1.0f;
    if (outTarget == 0.0f) {
        if (outputEnv_ <= 0.0f) return;  // paused: silence, every voice holds its place
        // Fading out for a pause: play on only for the fade, then hold.
        frames = std::min(frames, static_cast<int>(std::ceil(outputEnv_ / fadeStep_ - 1e-4f)));
    }

    // Ducking: a sounding clip that asks for it lowers every other channel while it lasts.
    float duckTarget = 1.0f;
    for (const Voice& v : voices_)
        if (!v.dying && v.clip->duckOthers < duckTarget) {
            // The lowest request wins. duckOwner_ is kept after the clip ends, so its channel
            // stays exempt while the others glide back up.
            duckTarget = v.clip->duckOthers;
            duckOwner_ = v.channel;
        }
    // The times are for a full swing between 1 and 0: ducking to 0.4 takes 0.6 of them, 18 ms down
    // and 0.27 s back.
    const float duckStep = duckTarget < duck_ ? 1.0f / (kDuckAttackSeconds * static_cast<float>(rate_))
                                              : 1.0f / (kDuckReleaseSeconds * static_cast<float>(rate_));

    // A channel that had nothing sounding until now takes its gain at once; one that was
    // sounding glides to it.
    for (auto& [key, ch] : channels_) {
        // Here `sounding` still tells of the previous render; it is cleared and worked out afresh
        // from the voices below.
        if (!ch.sounding) ch.gain = ch.target();
        ch.sounding = false;
    }
    for (const Voice& v : voices_)
        if (!v.orphan)
            if (const auto it = channels_.find(v.channel); it != channels_.end()) it->second.sounding = true;

    for (Voice& v : voices_) {
        ChannelState* ch = nullptr;
        if (!v.orphan) {
            const auto it = channels_.find(v.channel);
            if (it != channels_.end()) ch = &it->second;
        }
        const float gain0 = ch ? ch->gain : v.orphanGain;
        const float gainTo = ch ? ch->target() : v.orphanGain;
        const float pitch = ch ? ch->pitch : v.orphanPitch;
        const bool loop = ch && ch->loop && !v.oneShot;
        const bool ducked = ch && v.channel != duckOwner_;
        const auto& s = v.clip->samples;
        // Clip samples per output frame: a 22050 Hz clip at pitch 2 on a 44100 Hz output advances
        // by 1.
        const double step = pitch * static_cast<double>(v.clip->sampleRate) / rate_;
        const double len = static_cast<double>(s.size());
        for (int i = 0; i < frames; ++i) {
            if (v.position >= len) {
                if (!loop) break;
                // Keeps the part that ran past the end, so a loop does not drift: 1000.5 in a clip
                // of 1000 samples becomes 0.5.
                v.position = std::fmod(v.position, len);
            }
            if (v.dying && v.env <= 0.0f) break;
            const auto i0 = static_cast<std::size_t>(v.position);
            // After the last sample a loop blends towards the first one; otherwise the last sample
            // is its own neighbour, which keeps the index in range.
            const std::size_t i1 = i0 + 1 < s.size() ? i0 + 1 : (loop ? 0 : i0);
            const float f = static_cast<float>(v.position - static_cast<double>(i0));
            // Starts at i + 1 because the stored gains are those of the last frame already
            // written.
            float g = glide(gain0, gainTo, fadeStep_, i + 1) * v.env * master_ *
                      glide(outputEnv_, outTarget, fadeStep_, i + 1);
            if (ducked) g *= glide(duck_, duckTarget, duckStep, i + 1);
            const float sample = (s[i0] + (s[i1] - s[i0]) * f) * g;
            out[i * 2] += sample;
            out[i * 2 + 1] += sample;
            v.position += step;
            if (v.dying) v.env = std::max(0.0f, v.env - fadeStep_);
        }
    }
    std::erase_if(voices_, [&](const Voice& v) {
        if (v.dying && v.env <= 0.0f) return true;
        bool loop = false;
        if (!v.orphan && !v.oneShot) {
            const auto it = channels_.find(v.channel);
            loop = it != channels_.end() && it->second.loop;
        }
        // A looping voice past its end is kept, and the next render wraps its position.
        return !loop && v.position >= static_cast<double>(v.clip->samples.size());
    });
    // Done once, after every voice has read the old values; moving the gains inside the voice loop
    // would give each voice a different ramp.
    for (auto& [key, ch] : channels_)
        if (ch.sounding) ch.gain = glide(ch.gain, ch.target(), fadeStep_, frames);
    outputEnv_ = glide(outputEnv_, outTarget, fadeStep_, frames);
    duck_ = glide(duck_, duckTarget, duckStep, frames);
}

}  // namespace sp
