#pragma once
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace sp {

/// Generates the game's sounds at start (no sound files): the six cues and the background music.
/// Each clip carries its level: the channels and the mixer pass it on at full gain. The same call gives the same samples every time.
class SoundSynth {
public:
    static constexpr int kSampleRate = 44100;

    /// "FoodCollect", "FoodServe", "MoneyCollect", "BuyPoint", "Unlock" or "WaiterSpawned";
    /// null for any other name.
    static ClipRef cue(const std::string& name);
    /// All six cues, in the order above.
    static std::vector<ClipRef> allCues();
    static const std::vector<std::string>& cueNames();
    /// The background music named "Music": 48 bars at 120 bpm (96 s) in six sections, with
    /// drums, bass, chords and two melodies; it loops seamlessly and carries its mixing level.
    static ClipRef music();
    /// Names of the music's sections, in playing order (eight bars each).
    static const std::vector<std::string>& musicSections();
    static double musicBarSeconds();
};

}  // namespace sp
