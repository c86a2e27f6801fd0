#include <gtest/gtest.h>

#include <cmath>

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
        EXPECT_LT(c->length, 1.5f);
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

}  // namespace
}  // namespace sp
