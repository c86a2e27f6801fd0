#include <gtest/gtest.h>

#include <cmath>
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
    EXPECT_NEAR(s[10], std::tanh(0.5f), 1e-5f);
    EXPECT_FALSE(m.isPlaying(kCue));
}

TEST(AudioMixer, PitchResamples) {
    struct Case {
        float pitch;
        int expectedFrames;
    };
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
    m.setMuted(kMusic, false);
    EXPECT_EQ(soundingFrames(run(m, 100)), 50);  // resumes where the clip had got to
}

TEST(AudioMixer, LoopRepeatsUntilStopped) {
    AudioMixer m(1000);
    m.setLoop(kMusic, true);
    m.play(kMusic, constantClip(0.5f, 30));
    EXPECT_EQ(soundingFrames(run(m, 300)), 300);
    m.stop(kMusic);
    EXPECT_FALSE(m.isPlaying(kMusic));
    EXPECT_EQ(soundingFrames(run(m, 10)), 0);
}

TEST(AudioMixer, OneShotsLayerAndOutliveStop) {
    AudioMixer m(1000);
    m.setMasterVolume(1.0f);
    m.play(kCue, constantClip(0.1f, 100));
    m.playOneShot(kCue, constantClip(0.2f, 200));
    const auto first = run(m, 10);
    EXPECT_NEAR(first[0], std::tanh(0.3f), 1e-5f);
    m.stop(kCue);
    EXPECT_FALSE(m.isPlaying(kCue));  // one-shots do not count as the channel's clip
    const auto after = run(m, 300);
    EXPECT_NEAR(after[0], std::tanh(0.2f), 1e-5f);
    EXPECT_EQ(soundingFrames(after), 190);
    EXPECT_EQ(m.activeVoices(), 0);
}

TEST(AudioMixer, PlayRestartsTheClipAndReleaseEndsEverything) {
    AudioMixer m(1000);
    m.play(kCue, constantClip(0.5f, 100));
    run(m, 80);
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
    run(m, 1000);
    EXPECT_FALSE(m.isPlaying(kCue));
    m.play(kCue, nullptr);
    m.play(kCue, AudioClip::make("silent", 1.0f));  // a clip without samples
    EXPECT_FALSE(m.isPlaying(kCue));
}

}  // namespace
}  // namespace sp
