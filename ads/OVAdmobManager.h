#pragma once
#include "ads/AdEvent.h"
#include "engine/core/Component.h"

namespace ORVETH::OV {

/// The only component that talks to the ads SDK. Created at run time by the ad facade on its own
/// object (so it survives scene reloads with it).
class OVAdmobManager : public sp::Component {
public:
    AdEvent OnAdFailedToLoadEvent;
    AdEvent OnAdOpeningEvent;
    AdEvent OnAdClosedEvent;

    bool admobReady = false;
    bool startedBannerView = false;

    void RequestBannerAd() {}
    void DestroyBannerAd() {}
    void ShowInterstitialAd() {}
    bool ShowRewardedAd() { return false; }
    void ShowAppOpenAd() {}
    bool CanShowInterstitialAd() const { return false; }
    bool CanShowRewardedAd() const { return false; }
    bool HasBannerView() const { return false; }
};

}  // namespace ORVETH::OV
