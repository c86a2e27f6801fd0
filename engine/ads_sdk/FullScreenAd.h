#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/ads_sdk/AdTypes.h"

namespace sp {

class AdNetwork;

/// One loaded interstitial, rewarded or app-open ad of the simulated network. It can be shown once.
/// Its handlers are called by the network between frames, never from inside a call of the game.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    FullScreenAd(AdNetwork& network, AdFormat format, std::string unitId);
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    AdFormat format() const { return format_; }
    const std::string& unitId() const { return unitId_; }

    /// Loaded, not destroyed, not shown yet, and no other full-screen ad is open.
    bool canShow() const;
    /// Starts the show: opened (or failed to show) follows between frames.
    void show();
    /// Rewarded ads: as show(); onReward runs with the amount when the viewer earns the reward.
    void show(std::function<void(double amount)> onReward);
    /// Frees the ad: it can no longer be shown and reports nothing more.
    void destroy();
    bool destroyed() const { return destroyed_; }
    bool shown() const { return shown_; }

    // Handlers, set by the owner.
    std::function<void()> onOpened;
    std::function<void()> onClosed;
    std::function<void(const AdFault&)> onShowFailed;
    std::function<void()> onImpression;
    std::function<void()> onClicked;
    std::function<void(const AdEarning&)> onPaid;

private:
    friend class AdNetwork;
    AdNetwork* network_;
    AdFormat format_;
    std::string unitId_;
    bool destroyed_ = false;
    bool shown_ = false;
    std::function<void(double)> onReward_;
};

}  // namespace sp
