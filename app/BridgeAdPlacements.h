#pragma once
#include "restaurant/AdPlacements.h"

namespace sp {

/// The game's ad placements answered by the ad package's bridge: each request goes to the live
/// `OVAdBridge` (LoadAdNormal, LoadAdRewarded) and does nothing while there is none.
class BridgeAdPlacements : public AdPlacements {
public:
    void showInterstitial(float delaySeconds) override;
    void showRewarded(Action complete, Action fail) override;
};

}  // namespace sp
