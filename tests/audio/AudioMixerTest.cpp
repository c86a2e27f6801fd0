/*
 * Checks the mixer by rendering into plain buffers and examining the samples. The tests queue
 * synthetic clips on two channels, mix a number of frames with run or runIn, and measure the left
 * channel by counting sounding frames, finding onsets or taking the largest jump between
 * neighbours. Time passes for the mixer as frames are mixed, so the order of control calls and
 * mixes decides the result. At the common rate of 1000 Hz one clip sample is one output frame and
 * one millisecond. Tests that need exact counts around a cut turn the fades off first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/AudioMixer.h"

namespace sp {
namespace {

constexpr AudioMixer::ChannelKey kCue = 1, kMusic = 2;

ClipRef constantClip(float value, int samples, int rate = 1000) {
    return AudioClip::fromSamples("c", std::vector<float>(static_cast<std::size_t>(samples), value), rate);
}

// Mixes `frames` frames and returns the left channel.
std::vector<float> run(AudioMixer& m, int frames) {
    // The mixer writes interleaved stereo, so the buffer holds two floats per frame and the left
    // sample of frame i is at 2 * i.
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    m.mix(out.data(), frames);
    std::vector<float> left;
    for (int i = 0; i < frames; ++i) left.push_back(out[static_cast<std::size_t>(i) * 2]);
    return left;
}

// Frames with sound, counted from the start.
int soundingFrames(const std::vector<float>& s) {
    int n = 0;
    for (float v : s) n += std::abs(v) > 1e-6f;
    return n;
}

TEST(AudioMixer, PlaysAClipOnceThenFallsSilent) {
    AudioMixer m(1000);
    m.setMasterVolume(1.0f);
    m.play(kCue, constantClip(0.5f, 100));
    EXPECT_TRUE(m.isPlaying(kCue));
    const auto s = run(m, 200);
    EXPECT_EQ(soundingFrames(s), 100);
    EXPECT_NEAR(s[10], 0.5f, 1e-5f);  // a normal level passes the limiter untouched
    EXPECT_FALSE(m.isPlaying(kCue));
}

TEST(AudioMixer, PitchResamples) {
    struct Case {
        float pitch;
        int expectedFrames;
    };
    // The pitch scales how fast the clip is read: 100 samples at pitch 2 last 100 / 2 = 50 frames,
    // and at 0.5 they last 200.
    for (const Case c : {Case{1.0f, 100}, Case{2.0f, 50}, Case{0.5f, 200}}) {
        AudioMixer m(1000);
        m.setPitch(kCue, c.pitch);
        m.play(kCue, constantClip(0.5f, 100));
        EXPECT_EQ(soundingFrames(run(m, 400)), c.expectedFrames) << "pitch " << c.pitch;
    }
}

TEST(AudioMixer, ClipRateIsConvertedToOutputRate) {
    AudioMixer m(2000);
    m.play(kCue, constantClip(0.5f, 100, 1000));  // 0.1 s of sound
    EXPECT_EQ(soundingFrames(run(m, 400)), 200);
}

TEST(AudioMixer, MutedChannelIsSilentButKeepsPlaying) {
    AudioMixer m(1000);
    m.setMuted(kMusic, true);
    m.play(kMusic, constantClip(0.5f, 100));
    EXPECT_EQ(soundingFrames(run(m, 50)), 0);
    EXPECT_TRUE(m.isPlaying(kMusic));
    // The muted run used up 50 of the 100 samples, so 50 remain. For all of them to count, the
    // fade in must be above zero from its first frame.
    m.setMuted(kMusic, false);
    EXPECT_EQ(soundingFrames(run(m, 100)), 50);  // resumes where the clip had got to
}

TEST(AudioMixer, LoopRepeatsUntilStopped) {
    AudioMixer m(1000);
    m.setFadeSeconds(0.f);  // hard cuts: exact frame counts
    m.setLoop(kMusic, true);
    m.play(kMusic, constantClip(0.5f, 30));
    EXPECT_EQ(soundingFrames(run(m, 300)), 300);
    m.stop(kMusic);
    EXPECT_FALSE(m.isPlaying(kMusic));
    EXPECT_EQ(soundingFrames(run(m, 10)), 0);
}

TEST(AudioMixer, OneShotsLayerAndOutliveStop) {
    AudioMixer m(1000);
    // With a fade the stopped clip would still add to after[0]; a hard cut leaves the one-shot's
    // 0.2 alone there.
    m.setFadeSeconds(0.f);
    m.setMasterVolume(1.0f);
    m.play(kCue, constantClip(0.1f, 100));
    m.playOneShot(kCue, constantClip(0.2f, 200));
    const auto first = run(m, 10);
    EXPECT_NEAR(first[0], 0.3f, 1e-5f);
    m.stop(kCue);
    EXPECT_FALSE(m.isPlaying(kCue));  // one-shots do not count as the channel's clip
    const auto after = run(m, 300);
    EXPECT_NEAR(after[0], 0.2f, 1e-5f);
    EXPECT_EQ(soundingFrames(after), 190);
    EXPECT_EQ(m.activeVoices(), 0);
}

TEST(AudioMixer, PlayRestartsTheClipAndReleaseEndsEverything) {
    AudioMixer m(1000);
    m.setFadeSeconds(0.f);
    m.play(kCue, constantClip(0.5f, 100));
    run(m, 80);
    // After 80 frames the clip has 20 left. A full 100 sounding frames show that the second play
    // began at the start and that the first was cut.
    m.play(kCue, constantClip(0.5f, 100));
    EXPECT_EQ(soundingFrames(run(m, 200)), 100);
    m.play(kCue, constantClip(0.5f, 100));
    m.playOneShot(kCue, constantClip(0.5f, 100));
    m.release(kCue);
    EXPECT_EQ(m.activeVoices(), 0);
}

TEST(AudioMixer, VoiceLimitDropsTheOldestOneShot) {
    AudioMixer m(1000, 4);
    m.play(kMusic, constantClip(0.1f, 1000));
    // The music takes one of the four voices, which leaves three for the ten one-shots. The
    // channel's clip is kept although it is the oldest voice.
    for (int i = 0; i < 10; ++i) m.playOneShot(kCue, constantClip(0.1f, 1000));
    EXPECT_EQ(m.activeVoices(), 4);
    EXPECT_TRUE(m.isPlaying(kMusic));
}

TEST(AudioMixer, BadPitchAndEmptyClipsAreHarmless) {
    AudioMixer m(1000);
    m.setPitch(kCue, std::nanf(""));
    m.play(kCue, constantClip(0.5f, 10));
    EXPECT_EQ(soundingFrames(run(m, 20)), 10);
    m.setPitch(kCue, -3.0f);  // kept above zero: the clip still ends
    m.play(kCue, constantClip(0.5f, 10));
    // Ending 10 samples within 1000 frames needs a pitch of about 0.01 or more, so the lower bound
    // cannot be much smaller than that.
    run(m, 1000);
    EXPECT_FALSE(m.isPlaying(kCue));
    m.play(kCue, nullptr);
    m.play(kCue, AudioClip::make("silent", 1.0f));  // a clip without samples
    EXPECT_FALSE(m.isPlaying(kCue));
}


// ---- timing, fades, pause, focus and ducking ----

ClipRef sineClip(float hz, float seconds, float amplitude, int rate = 44100) {
    std::vector<float> s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * std::sin(6.2831853f * hz * static_cast<float>(i) / static_cast<float>(rate));
    return AudioClip::fromSamples("sine", std::move(s), rate);
}

// Mixes `frames` frames in buffers of `buffer` frames and returns the left channel.
std::vector<float> runIn(AudioMixer& m, int frames, int buffer) {
    std::vector<float> left;
    std::vector<float> out;
    // The last buffer is cut to what is left: 400 frames in buffers of 37 are ten full ones and
    // one of 30. A buffer size below 1 would never finish the loop.
    while (frames > 0) {
        const int n = std::min(buffer, frames);
        out.assign(static_cast<std::size_t>(n) * 2, 0.f);
        m.mix(out.data(), n);
        for (int i = 0; i < n; ++i) left.push_back(out[static_cast<std::size_t>(i) * 2]);
        frames -= n;
    }
    return left;
}

// Frames at which sound starts after silence.
std::vector<int> onsets(const std::vector<float>& s) {
    std::vector<int> at;
    // A sounding frame 0 counts as an onset, and two sounds that touch give a single one, so the
    // tests leave silence between their blips.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::abs(s[i]) > 1e-6f && (i == 0 || std::abs(s[i - 1]) <= 1e-6f)) at.push_back(static_cast<int>(i));
    return at;
}

float largestStep(const std::vector<float>& s) {
    float worst = 0.f;
    for (std::size_t i = 1; i < s.size(); ++i) worst = std::max(worst, std::abs(s[i] - s[i - 1]));
    return worst;
}

TEST(AudioMixer, TimedSoundsStartAtTheirFramesPlaceWhateverTheBuffers) {
    for (const int buffer : {1, 37, 64, 100, 1024}) {
        AudioMixer m(1000);
        // The lead is added to the frame time: 0.05 s at 1000 Hz is frame 50, plus 100 gives 150.
        // The result must not depend on where the buffer edges fall.
        m.setLeadFrames(100);
        // Three 10-frame blips asked for at frame times 0, 0.05 and 0.12 s, all before any mix.
        m.play(kCue, constantClip(0.5f, 10), 0.0);
        m.playOneShot(kMusic, constantClip(0.5f, 10), 0.05);
        m.play(kCue, constantClip(0.5f, 10), 0.12);
        EXPECT_TRUE(m.isPlaying(kCue)) << "a play waiting for its sample counts as playing";
        EXPECT_EQ(onsets(runIn(m, 400, buffer)), (std::vector<int>{100, 150, 220})) << "buffers of " << buffer;
    }
}

TEST(AudioMixer, AFrameThatComesTooLateMovesLaterFramesWithIt) {
    AudioMixer m(1000);
    m.setLeadFrames(10);
    m.play(kCue, constantClip(0.5f, 5), 0.0);  // placed at frame 10
    auto s = runIn(m, 100, 100);
    EXPECT_EQ(onsets(s), (std::vector<int>{10}));
    // 0.05 s of frame time later is frame 60, already mixed: it starts at once (frame 100), and the
    // next frame, 0.02 s later, keeps its distance of 20 frames.
    m.play(kCue, constantClip(0.5f, 5), 0.05);
    m.playOneShot(kMusic, constantClip(0.5f, 5), 0.07);
    EXPECT_EQ(onsets(runIn(m, 100, 100)), (std::vector<int>{0, 20}));
}

TEST(AudioMixer, CutsMutesPausesAndFocusFadeInsteadOfClicking) {
    struct Case {
        const char* what;
        std::function<void(AudioMixer&)> act;
    };
    const ClipRef tone = sineClip(220.f, 1.f, 0.5f);
    const ClipRef other = sineClip(330.f, 1.f, 0.5f);
    const Case cases[] = {
        {"a new play cuts the clip", [&](AudioMixer& m) { m.play(kCue, other); }},
        {"stop", [](AudioMixer& m) { m.stop(kCue); }},
        {"release", [](AudioMixer& m) { m.release(kCue); }},
        {"mute", [](AudioMixer& m) { m.setMuted(kCue, true); }},
        {"volume", [](AudioMixer& m) { m.setVolume(kCue, 0.1f); }},
        {"pause", [](AudioMixer& m) { m.setPaused(true); }},
        {"focus lost", [](AudioMixer& m) { m.setAudioFocus(false); }},
    };
    // The tones' own largest steps are 2 pi f / 44100 * 0.5: 0.016 and 0.024.
    for (const float fade : {AudioMixer::kDefaultFadeSeconds, 0.f}) {
        for (const Case& c : cases) {
            AudioMixer m(44100);
            m.setFadeSeconds(fade);
            m.play(kCue, tone);
            // 1052 frames are about 5.25 periods of 220 Hz, so the tone stands near its peak of
            // 0.5, where a hard cut makes the biggest jump.
            auto s = runIn(m, 1052, 512);  // stops at a crest of the wave
            c.act(m);
            const auto after = runIn(m, 2000, 512);
            // Both parts are joined so that the step across the call itself is measured too.
            s.insert(s.end(), after.begin(), after.end());
            if (fade > 0.f) {
                EXPECT_LT(largestStep(s), 0.045f) << c.what;
            } else {
                EXPECT_GT(largestStep(s), 0.2f) << c.what << ": a hard cut clicks (the check can see it)";
            }
        }
    }
}

TEST(AudioMixer, PauseFadesToExactSilenceAndResumesWhereItStopped) {
    const ClipRef ramp = [] {
        std::vector<float> v(2000);
        // Each sample encodes its own position, so an output level at full gain tells which clip
        // frame is being played.
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = 0.0001f * static_cast<float>(i);
        return AudioClip::fromSamples("ramp", std::move(v), 1000);
    }();
    for (const bool focus : {false, true}) {
        AudioMixer m(1000);
        m.play(kMusic, ramp);
        runIn(m, 100, 100);
        if (focus) m.setAudioFocus(false); else m.setPaused(true);
        const auto fading = runIn(m, 100, 100);
        EXPECT_EQ(soundingFrames(fading), 4) << "a 5 ms fade, then silence";
        const auto held = runIn(m, 500, 100);
        EXPECT_EQ(soundingFrames(held), 0);
        if (focus) m.setAudioFocus(true); else m.setPaused(false);
        // Had the clip run on while held, back[10] would be clip frame 100 + 100 + 500 + 10 = 710
        // and not 115.
        const auto back = runIn(m, 100, 100);
        // The fade out took 5 clip frames (100..104): the clip resumes at frame 105, fading in.
        EXPECT_NEAR(back[10], 0.0001f * 115, 1e-6f) << (focus ? "focus" : "pause");
        EXPECT_GT(back[0], 0.f);
        EXPECT_LT(back[0], 0.0001f * 105);
    }
}

TEST(AudioMixer, AClipThatDucksLowersTheOtherChannelsWhileItSounds) {
    AudioMixer m(1000);
    m.play(kMusic, constantClip(0.2f, 5000));
    auto big = std::make_shared<AudioClip>(*constantClip(0.01f, 500));
    big->duckOthers = 0.5f;
    runIn(m, 100, 100);
    m.play(kCue, big);
    const auto s = runIn(m, 2000, 100);
    // An immediate duck would give at most 0.5 * 0.2 + 0.01 = 0.11 on the first frame; a value
    // above 0.2 shows the music still near full level.
    EXPECT_GT(s[0], 0.2f) << "the duck glides in";
    EXPECT_NEAR(s[200], 0.5f * 0.2f + 0.01f, 1e-4f) << "music at half under the big sound";
    EXPECT_NEAR(s[1500], 0.2f, 1e-4f) << "and back after it";
    // The duck takes 0.1 off the music, so a sudden change at either end would exceed this bound.
    EXPECT_LT(largestStep(s), 0.02f);
}

}  // namespace
}  // namespace sp
