/*
 * Passes loads on to the network and holds the banner's state; destroy is final, since load does
 * nothing on a destroyed banner.
 */
#include "engine/ads_sdk/BannerView.h"

#include "engine/ads_sdk/AdNetwork.h"

namespace sp {

BannerView::BannerView(AdNetwork& network, std::string unitId, BannerSize size, BannerAnchor anchor)
    : network_(&network), unitId_(std::move(unitId)), size_(size), anchor_(anchor) {}

void BannerView::load(const AdRequestSpec&) {
    if (destroyed_) return;
    network_->loadBanner(*this);
}

void BannerView::destroy() {
    destroyed_ = true;
    loaded_ = false;
}

}  // namespace sp
