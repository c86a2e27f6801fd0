#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "restaurant/art/SoundSynth.h"

namespace sp {
namespace {

TEST(SoundSynth, EveryCueIsShortAudibleAndWithinRange) {
    for (const std::string& name : SoundSynth::cueNames()) {
        SCOPED_TRACE(name);
        const ClipRef c = SoundSynth::cue(name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->name, name);
        EXPECT_EQ(c->sampleRate, SoundSynth::kSampleRate);
        EXPECT_GT(c->length, 0.03f);
        // The unlock is the big moment and may ring longer; every other cue is short.
        EXPECT_LT(c->length, name == "Unlock" ? 2.5f : 1.5f);
        // Every clip starts and ends at rest, so starting or ending it never jumps.
        EXPECT_EQ(c->samples.front(), 0.f);
        EXPECT_EQ(c->samples.back(), 0.f);
        float peak = 0;
        for (float s : c->samples) {
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::abs(s));
        }
        EXPECT_GT(peak, 0.2f);
        EXPECT_LE(peak, 1.0f);
    }
}

TEST(SoundSynth, CuesAreDistinctAndRepeatable) {
    const auto all = SoundSynth::allCues();
    ASSERT_EQ(all.size(), 6u);
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i]->samples, all[j]->samples);
    EXPECT_EQ(SoundSynth::cue("Unlock")->samples, SoundSynth::cue("Unlock")->samples);
}

TEST(SoundSynth, UnknownCueIsNull) { EXPECT_EQ(SoundSynth::cue("Explosion"), nullptr); }

TEST(SoundSynth, MusicLoopsWithoutAClick) {
    const ClipRef m = SoundSynth::music();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "Music");
    EXPECT_GT(m->length, 10.0f);
    // The step from the last sample back to the first is no bigger than a typical step.
    const auto& s = m->samples;
    double typical = 0;
    for (std::size_t i = 1; i < s.size(); ++i) typical = std::max(typical, static_cast<double>(std::abs(s[i] - s[i - 1])));
    EXPECT_LE(std::abs(s.front() - s.back()), typical + 1e-6);
}

double rmsDb(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return 10.0 * std::log10(sum / static_cast<double>(s.size()));
}

// Share of the energy below and above a frequency (one DFT bin per probe frequency would be
// slow on 96 s; a one-pole split is enough to tell a bass-only mix from a full one).
double highShare(const std::vector<float>& s, double hz) {
    const double a = std::exp(-2.0 * 3.14159265358979 * hz / SoundSynth::kSampleRate);
    double low = 0, hi = 0, total = 0;
    for (float v : s) {
        low = (1 - a) * v + a * low;
        hi += (v - low) * (v - low);
        total += static_cast<double>(v) * v;
    }
    return hi / total;
}

TEST(SoundSynth, TheUnlockIsTheBiggestCueAndDucksTheMusic) {
    const ClipRef unlock = SoundSynth::cue("Unlock");
    EXPECT_LT(unlock->duckOthers, 0.5f);
    for (const std::string& name : SoundSynth::cueNames()) {
        if (name == "Unlock") continue;
        SCOPED_TRACE(name);
        const ClipRef c = SoundSynth::cue(name);
        EXPECT_EQ(c->duckOthers, 1.f);
        EXPECT_GT(unlock->length, 2 * c->length);
        EXPECT_GT(rmsDb(unlock->samples) + 10.0 * std::log10(unlock->length),
                  rmsDb(c->samples) + 10.0 * std::log10(c->length) + 4.0)
            << "the unlock carries far more sound energy";
        float peak = 0, unlockPeak = 0;
        for (float v : c->samples) peak = std::max(peak, std::abs(v));
        for (float v : unlock->samples) unlockPeak = std::max(unlockPeak, std::abs(v));
        EXPECT_GT(unlockPeak, peak);
    }
}

TEST(SoundSynth, ThePadTickIsShortSoftAndWithoutHarshHighs) {
    const ClipRef tick = SoundSynth::cue("BuyPoint");
    EXPECT_LE(tick->length, 0.045f) << "done before the next tick, 50 ms later";
    EXPECT_LT(rmsDb(tick->samples), rmsDb(SoundSynth::cue("MoneyCollect")->samples));
    const double tickHighs = highShare(tick->samples, 2500.0);
    EXPECT_LT(tickHighs, 0.1);
    EXPECT_GT(highShare(SoundSynth::cue("MoneyCollect")->samples, 2500.0), 2 * tickHighs) << "a coin rings bright";
}

TEST(SoundSynth, MusicIsLongVariedAndReachesASmallSpeaker) {
    const ClipRef m = SoundSynth::music();
    EXPECT_GE(m->length, 90.f);
    EXPECT_GE(SoundSynth::musicSections().size(), 4u);
    const auto& s = m->samples;
    std::size_t run = 0, longest = 0;
    for (float v : s) {
        run = v == 0.f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LT(longest, 44u) << "exact silence inside the music: a dropout";
    // A phone's speaker gives little below 300-400 Hz: most of the music lies above that.
    EXPECT_GT(highShare(s, 400.0), 0.35);
    EXPECT_GT(highShare(s, 2700.0), 0.01) << "cymbals and bright partials";
    // Its level is its own, about -20 LUFS: far under full scale, with room for the cues.
    const double level = rmsDb(s);
    EXPECT_GT(level, -26.0);
    EXPECT_LT(level, -14.0);
    // The sections differ: the bridge is not the verse again.
    const auto bar = static_cast<std::size_t>(SoundSynth::musicBarSeconds() * SoundSynth::kSampleRate);
    const std::vector<float> verse(s.begin() + 8 * bar, s.begin() + 9 * bar), bridge(s.begin() + 32 * bar, s.begin() + 33 * bar);
    EXPECT_NE(verse, bridge);
}

}  // namespace
}  // namespace sp
