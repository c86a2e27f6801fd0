/*
 * Passes the game's ad requests on to the ad bridge, looked up again on each call.
 */
#include "app/BridgeAdPlacements.h"

#include <utility>

#include "ads/OVAdBridge.h"

namespace sp {

void BridgeAdPlacements::showInterstitial(float delaySeconds) {
    if (auto* bridge = ORVETH::OV::OVAdBridge::instance) bridge->LoadAdNormal(delaySeconds);
}

// Without a bridge neither complete nor fail is called.
void BridgeAdPlacements::showRewarded(Action complete, Action fail) {
    if (auto* bridge = ORVETH::OV::OVAdBridge::instance) bridge->LoadAdRewarded(std::move(complete), std::move(fail));
}

}  // namespace sp
