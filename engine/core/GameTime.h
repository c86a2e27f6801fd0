#pragma once
#include <cstdint>

namespace sp {

/// Clocks of the running world. Game time is scaled by timeScale (0 freezes it); unscaled time is not.
struct GameTime {
    float deltaTime = 0.f;          ///< Scaled length of the current frame, seconds.
    float unscaledDeltaTime = 0.f;  ///< Real length of the current frame, seconds.
    double time = 0.0;              ///< Game time since the world started, seconds.
    double unscaledTime = 0.0;      ///< Real time since the world started, seconds.
    float timeScale = 1.f;
    int64_t frameCount = 0;         ///< Frames completed.
    static constexpr float kFixedStep = 0.02f;  ///< Physics step, seconds of game time.
    float fixedDeltaTime = kFixedStep;           ///< Inside a physics step: its length.
};

}  // namespace sp
