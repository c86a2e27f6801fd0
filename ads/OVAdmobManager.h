#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/ads_sdk/AdTypes.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Routine.h"
#include "engine/core/Signal.h"

namespace sp {
class AdNetwork;
class BannerView;
class FullScreenAd;
}  // namespace sp

namespace ORVETH::OV {

/// The only component that talks to the ads SDK. It initialises it, keeps one banner, one
/// interstitial, one rewarded and one app-open ad loaded, retries failed loads with a bounded rule
/// and raises three events for the ad facade. Created at run time by the facade on its own object,
/// so it survives scene reloads with it; its constructor defaults are the values in use.
///
/// The SDK is the world's sp::AdNetwork system. All its completions and events arrive on the main
/// thread between frames. Delayed calls and the start-up hold run on game time.
class OVAdmobManager : public sp::Component {
public:
    using LocalTime = std::chrono::system_clock::time_point;

    OVAdmobManager();

    // ---- fields ----
    sp::BannerAnchor bannerAdPosition = sp::BannerAnchor::Bottom;
    std::string ID_BannerAd;
    std::string ID_InterstitialAd;
    std::string ID_RewardedAd;
    std::string ID_AppOpenAd;
    sp::Signal<> OnAdFailedToLoadEvent;
    sp::Signal<> OnAdOpeningEvent;
    sp::Signal<> OnAdClosedEvent;
    std::chrono::hours APPOPEN_TIMEOUT{4};
    LocalTime appOpenExpireTime{};
    std::shared_ptr<sp::BannerView> bannerView;
    std::shared_ptr<sp::FullScreenAd> interstitialAd;
    std::shared_ptr<sp::FullScreenAd> rewardedAd;
    std::shared_ptr<sp::FullScreenAd> appOpenAd;
    bool initialRemoveSwitchAd = true;
    bool admobReady = false;
    bool startedBannerView = false;
    int32_t failedInterstitialRequestAttempts = 0;
    bool pendingInterstitialRequest = false;
    int32_t failedRewardedRequestAttempts = 0;
    bool pendingRewardedRequest = false;
    int32_t failedSwitchRequestAttempts = 0;
    bool pendingSwitchRequest = false;

    /// The four ad-unit ids every new manager starts with (set from the settings file at start-up).
    struct UnitIds {
        std::string banner;
        std::string interstitial;
        std::string rewarded;
        std::string appOpen;
    };
    static UnitIds DefaultUnitIds;
    static UnitIds BuiltInUnitIds();
    /// The local date and time; replaceable for tests.
    static std::function<LocalTime()> LocalNow;

    // ---- shared full-screen flag ----
    bool blockAppOpenAd() const { return _isShowingAd; }
    /// true: set at once; false: cleared 2 s of game time later.
    void blockAppOpenAd(bool value);
    void ResetAdFlag();
    sp::Routine AllowSwitchAd();
    sp::AdRequestSpec CreateAdRequest() const;

    // ---- banner ----
    void CheckRequestBanner();
    void RequestBannerAd();
    void LoadBannerAd();
    void DestroyBannerAd();

    // ---- app-open ----
    void RequestAndLoadAppOpenAd();
    void ShowAppOpenAd();
    void DestroyAppOpenAd();
    bool IsAppOpenAdAvailable();
    bool CanShowAppOpenAd() { return IsAppOpenAdAvailable(); }
    void HandleFailedSwitchRequest();
    void ResetSwitchRequestFlag();

    // ---- interstitial ----
    void RequestAndLoadInterstitialAd();
    void ShowInterstitialAd();
    bool CanShowInterstitialAd() const;
    void DestroyInterstitialAd();
    void HandleFailedInterstitialRequest();
    void ResetInterstitialRequestFlag();

    // ---- rewarded ----
    void RequestAndLoadRewardedAd();
    /// True if the show was started.
    bool ShowRewardedAd();
    bool CanShowRewardedAd() const;
    void HandleFailedRewardedRequest();
    void ResetRewardedRequestFlag();
    void RewardPlayer();

    /// Whether the manager holds a banner view (destroyed or not).
    bool HasBannerView() const { return bannerView != nullptr; }

    static const sp::MethodTable<OVAdmobManager>& methods() {
        static const sp::MethodTable<OVAdmobManager> table{
            {"ResetAdFlag", &OVAdmobManager::ResetAdFlag},
            {"RequestBannerAd", &OVAdmobManager::RequestBannerAd},
            {"RequestAndLoadAppOpenAd", &OVAdmobManager::RequestAndLoadAppOpenAd},
            {"ResetSwitchRequestFlag", &OVAdmobManager::ResetSwitchRequestFlag},
            {"RequestAndLoadInterstitialAd", &OVAdmobManager::RequestAndLoadInterstitialAd},
            {"ResetInterstitialRequestFlag", &OVAdmobManager::ResetInterstitialRequestFlag},
            {"RequestAndLoadRewardedAd", &OVAdmobManager::RequestAndLoadRewardedAd},
            {"ResetRewardedRequestFlag", &OVAdmobManager::ResetRewardedRequestFlag},
        };
        return table;
    }

protected:
    void onStart() override;
    void onResume() override;

private:
    sp::AdNetwork* network() const;
    /// Load-retry rule of one family.
    void handleFailedRequest(int32_t& counter, bool& pending, const char* reload, const char* resetFlag);
    void attachInterstitialHandlers(sp::FullScreenAd& ad);
    void attachRewardedHandlers(sp::FullScreenAd& ad);
    void attachAppOpenHandlers(sp::FullScreenAd& ad);

    bool _isShowingAd = false;
};

}  // namespace ORVETH::OV
