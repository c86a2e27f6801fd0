// The shipped restaurant's sound, mixed a frame at a time as the audio output would pull it: the
// bot plays with frames of uneven length (as a busy machine gives them), and the mix must hold
// the music without a gap, the cues, and pad ticks exactly one spend period apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/audio/AudioChannel.h"
#include "engine/audio/MixerAudioDevice.h"
#include "engine/core/Log.h"

namespace sp {
namespace {

// The mixer device, also noting when each cue was placed.
class NotingDevice : public MixerAudioDevice {
public:
    struct Start {
        std::string clip;
        double at;
    };
    void play(const AudioChannel& channel, const ClipRef& clip, bool oneShot) override {
        MixerAudioDevice::play(channel, clip, oneShot);
        if (clip) starts.push_back({clip->name, startTime(channel)});
    }
    std::vector<Start> starts;
};

TEST(SceneSound, TheRestaurantsMixHasNoGapsAndTicksKeepTheSpendPeriodWhateverTheFrames) {
    Log::setEcho(false);
    NotingDevice device;
    GameSession::Setup setup;
    setup.seed = 1;
    setup.autoplay = true;
    setup.scene.withSoundSamples = true;
    setup.audio = &device;
    GameSession game(setup);
    constexpr int kRate = 44100;
    // Frames of 1/60, 1/28 and 1/45 s in turn; the output pulls exactly the samples of each.
    const float frames[] = {1.f / 60.f, 1.f / 28.f, 1.f / 45.f};
    std::vector<float> out, left;
    double clock = 0.0;
    std::int64_t pulled = 0;
    left.reserve(static_cast<std::size_t>(75 * kRate));
    for (int i = 0; game.world().time().time < 75.0; ++i) {
        const float dt = frames[i % 3];
        game.step(dt);
        clock += dt;
        const auto want = static_cast<std::int64_t>(std::llround(clock * kRate)) - pulled;
        out.assign(static_cast<std::size_t>(want) * 2, 0.f);
        device.mixer().mix(out.data(), static_cast<int>(want));
        pulled += want;
        for (std::int64_t k = 0; k < want; ++k) left.push_back(out[static_cast<std::size_t>(k) * 2]);
    }
    // The music from its first sample on, without a run of exact silence.
    std::size_t first = 0;
    while (first < left.size() && left[first] == 0.f) ++first;
    ASSERT_LT(first, static_cast<std::size_t>(kRate / 10)) << "no sound in the first 0.1 s";
    std::size_t run = 0, longest = 0;
    double sum = 0.0;
    for (std::size_t k = first; k < left.size(); ++k) {
        run = left[k] == 0.f ? run + 1 : 0;
        longest = std::max(longest, run);
        sum += static_cast<double>(left[k]) * left[k];
    }
    EXPECT_LT(longest, static_cast<std::size_t>(kRate / 1000)) << "a dropout";
    EXPECT_GT(10.0 * std::log10(sum / static_cast<double>(left.size() - first)), -35.0);

    // Every cue played, and the pad ticks of each spend run one period (0.05 or 0.1 s) apart
    // to the microsecond, though no frame is that long.
    int ticks = 0, runs = 0, off = 0;
    const NotingDevice::Start* last = nullptr;
    std::vector<std::string> kinds;
    for (const auto& s : device.starts) {
        if (std::find(kinds.begin(), kinds.end(), s.clip) == kinds.end()) kinds.push_back(s.clip);
        if (s.clip != "BuyPoint") continue;
        ++ticks;
        if (last) {
            const double gap = s.at - last->at;
            if (gap > 0.15) {
                ++runs;
            } else if (std::abs(gap - 0.05) > 1e-6 && std::abs(gap - 0.1) > 1e-6) {
                ++off;
            }
        }
        last = &s;
    }
    EXPECT_GT(ticks, 20);
    EXPECT_EQ(off, 0) << "ticks off their period, in " << runs + 1 << " spend runs";
    for (const char* cue : {"Music", "FoodCollect", "FoodServe", "MoneyCollect", "BuyPoint", "Unlock"})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), cue), kinds.end()) << cue;
}

}  // namespace
}  // namespace sp
