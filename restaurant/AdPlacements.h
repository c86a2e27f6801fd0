#pragma once
#include <functional>

namespace sp {

/// The two ads play asks for: a paced interstitial after an optional delay, and a rewarded ad with
/// a completion and a failure callback. The game's components know only this; the session installs
/// the one implementation (the ad bridge behind it). With none installed, asking does nothing.
class AdPlacements {
public:
    using Action = std::function<void()>;

    virtual ~AdPlacements() = default;

    /// An interstitial, paced by the ad layer's interval rule; delay in seconds of game time (0 or
    /// less: now).
    virtual void showInterstitial(float delaySeconds) = 0;
    /// A rewarded ad: complete runs if the reward was earned; fail (or the ad layer's message when
    /// fail is empty) if no ad could be shown; neither if the ad closed early.
    virtual void showRewarded(Action complete, Action fail) = 0;

    /// The installed placements, or null. Main thread only.
    static AdPlacements* current() { return current_; }
    /// Installs placements (null: none). The caller keeps it alive while it is installed.
    static void install(AdPlacements* placements) { current_ = placements; }

private:
    static inline AdPlacements* current_ = nullptr;
};

}  // namespace sp
