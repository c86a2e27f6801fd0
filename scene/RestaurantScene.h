#pragma once
#include <cstdint>
#include <functional>

namespace sp {

class World;

/// What the scene set-up needs to know from the command line and settings.
struct SceneConfig {
    bool developerKeys = false;
    bool withSoundSamples = false;  ///< generate the sound samples (desktop); headless needs names only
    int stressTables = -1;          ///< >= 0: a generated restaurant with this many active tables
    int stressWaiters = 0;
    double awaySeconds = -1.0;      ///< >= 0: start as if the player had been away this long (--away)
    int64_t startWallClock = -1;    ///< >= 0: the wall clock of this start (seconds since 1970) time away is measured to
};

/// The scene set-up of the restaurant: every object, template and piece of scene data. Registers
/// the game's pictures in the picture library first.
std::function<void(World&)> restaurantScene(const SceneConfig& config);

}  // namespace sp
