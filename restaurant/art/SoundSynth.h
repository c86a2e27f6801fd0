#pragma once
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace sp {

/// Generates the game's sounds at start (no sound files): the six cues and a background music
/// loop. The same call gives the same samples every time.
class SoundSynth {
public:
    static constexpr int kSampleRate = 44100;

    /// "FoodCollect", "FoodServe", "MoneyCollect", "BuyPoint", "Unlock" or "WaiterSpawned";
    /// null for any other name.
    static ClipRef cue(const std::string& name);
    /// All six cues, in the order above.
    static std::vector<ClipRef> allCues();
    static const std::vector<std::string>& cueNames();
    /// A gentle, seamlessly looping tune named "Music".
    static ClipRef music();
};

}  // namespace sp
