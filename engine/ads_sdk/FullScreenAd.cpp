/*
 * Guards the single show of a loaded ad and hands it to the network; show does nothing once the ad
 * is destroyed or shown.
 */
#include "engine/ads_sdk/FullScreenAd.h"

#include "engine/ads_sdk/AdNetwork.h"

namespace sp {

FullScreenAd::FullScreenAd(AdNetwork& network, AdFormat format, std::string unitId)
    : network_(&network), format_(format), unitId_(std::move(unitId)) {}

bool FullScreenAd::canShow() const { return !destroyed_ && !shown_ && network_->openAd() == nullptr; }

void FullScreenAd::show() { show(nullptr); }

void FullScreenAd::show(std::function<void(double amount)> onReward) {
    if (destroyed_ || shown_) return;
    // Stored before startShow, which is given only the ad.
    onReward_ = std::move(onReward);
    network_->startShow(*this);
}

void FullScreenAd::destroy() { destroyed_ = true; }

}  // namespace sp
