#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/ads_sdk/AdTypes.h"

namespace sp {

class AdNetwork;

/// A banner of the simulated network. Once loaded it is the banner on screen, until it is destroyed
/// or another one loads. Its handlers are called by the network between frames.
class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    BannerView(AdNetwork& network, std::string unitId, BannerSize size, BannerAnchor anchor);
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    const std::string& unitId() const { return unitId_; }
    BannerSize size() const { return size_; }
    BannerAnchor anchor() const { return anchor_; }

    /// Loads the banner; loaded or load failed follows between frames.
    void load(const AdRequestSpec& request);
    /// Takes the banner off the screen; it reports nothing more.
    void destroy();
    bool destroyed() const { return destroyed_; }
    bool loaded() const { return loaded_; }

    // Handlers, set by the owner.
    std::function<void()> onLoaded;
    std::function<void(const AdFault&)> onLoadFailed;
    std::function<void()> onImpression;
    std::function<void()> onClicked;
    std::function<void()> onOpened;
    std::function<void()> onClosed;
    std::function<void(const AdEarning&)> onPaid;

private:
    friend class AdNetwork;
    AdNetwork* network_;
    std::string unitId_;
    BannerSize size_;
    BannerAnchor anchor_;
    bool destroyed_ = false;
    bool loaded_ = false;
};

}  // namespace sp
