/*
 * Keeps four kinds of ad loaded through the SDK and shows them on request. Once the SDK is
 * initialised a first load of each kind is requested; a closed full-screen ad is followed by a new
 * load, and reported failures of full-screen ads go through one shared retry rule. Interstitial
 * and rewarded ads also report opening and closing through signals, from which the facade drives
 * the game. The _isShowingAd flag links the full-screen kinds: it is set before a show and cleared
 * with a delay, which keeps an app-open ad from following directly on another ad.
 */
#include "ads/OVAdmobManager.h"

#include <cstdio>

#include "ads/OVAdBridge.h"
#include "ads/OV_GlobalRef.h"
#include "engine/ads_sdk/AdNetwork.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace ORVETH::OV {
namespace {

// These times are in seconds of game time, so they stand still while the time scale is 0.
constexpr float kRetryPause = 20.f;
constexpr float kBannerRefresh = 20.f;
constexpr float kFlagReset = 2.f;
constexpr float kSwitchHold = 5.f;
constexpr int32_t kFailuresBeforePause = 5;

void admobLog(const std::string& text) { sp::Log::info("[ADMOB]: " + text); }

std::string paidLine(const char* what, const sp::AdEarning& value) {
    return std::string("[ADMOB]: ") + what + " (currency: " + value.currencyCode +
           ", value: " + std::to_string(value.valueMicros);
}

/// A double as a general number: 10 for 10.0, 2.5 for 2.5.
std::string generalNumber(double v) {
    char buf[64];
    // The format drops trailing zeros, and 15 significant digits hide binary rounding: 0.1 + 0.2
    // prints as 0.3.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

}  // namespace

// The constructor copies these ids into the manager, so a change here reaches managers created
// later but not an existing one.
OVAdmobManager::UnitIds OVAdmobManager::DefaultUnitIds = OVAdmobManager::BuiltInUnitIds();

OVAdmobManager::UnitIds OVAdmobManager::BuiltInUnitIds() {
    // The game's ad units: slash, network code, comma, child network code, slash, unit name.
    return UnitIds{"/21775744923,22991540012/SunpetalDiner_Banner",
                   "/21775744923,22991540012/SunpetalDiner_Interstitial",
                   "/21775744923,22991540012/SunpetalDiner_Reward",
                   "/21775744923,22991540012/SunpetalDiner_SwitchAppOpen"};
}

// This is wall-clock time, so the app-open expiry goes on counting while game time is stopped.
std::function<OVAdmobManager::LocalTime()> OVAdmobManager::LocalNow = [] { return std::chrono::system_clock::now(); };

OVAdmobManager::OVAdmobManager()
    : ID_BannerAd(DefaultUnitIds.banner),
      ID_InterstitialAd(DefaultUnitIds.interstitial),
      ID_RewardedAd(DefaultUnitIds.rewarded),
      ID_AppOpenAd(DefaultUnitIds.appOpen) {}

sp::AdNetwork* OVAdmobManager::network() const { return world().system<sp::AdNetwork>(); }

// ---------------------------------------------------------------------------------------------
// Start-up, the shared flag, the retry rule
// ---------------------------------------------------------------------------------------------

void OVAdmobManager::onStart() {
    sp::AdNetwork* sdk = network();
    if (sdk == nullptr) {
        // Without the SDK admobReady stays false, so later banner requests that check it do
        // nothing.
        sp::Log::error("[ADMOB]: the ads SDK is not available; no ads are loaded");
        return;
    }
    // Both options are set before initialisation starts, so they are in place when the first ads
    // are requested.
    sdk->setPauseAppWhileFullScreen(true);
    sdk->setEventsOnMainThread(true);
    // The completion can arrive after this manager is gone, so it holds a Ref and checks it rather
    // than using a raw this.
    sp::Ref<OVAdmobManager> self(this);
    sdk->initialise([self] {
        OVAdmobManager* m = self.get();
        if (m == nullptr) return;
        admobLog("admob initialized");
        // Set before the first requests; from here on LoadBannerAd is let through.
        m->admobReady = true;
        m->RequestBannerAd();
        // The hold starts when the SDK is ready, not when the app starts. The loads below do not
        // wait for it.
        m->startRoutine(m->AllowSwitchAd());
        m->RequestAndLoadInterstitialAd();
        m->RequestAndLoadRewardedAd();
        m->RequestAndLoadAppOpenAd();
    });
}

// Keeps app-open ads from appearing on resume for the first 5 s after initialisation. The flag
// starts out true, so the time before initialisation is covered as well.
sp::Routine OVAdmobManager::AllowSwitchAd() {
    initialRemoveSwitchAd = true;
    co_await sp::WaitSeconds{kSwitchHold};
    initialRemoveSwitchAd = false;
}

void OVAdmobManager::onResume() {
    // Coming back from a full-screen ad can also count as a resume; _isShowingAd stops an app-open
    // ad from showing then.
    if (!_isShowingAd && !initialRemoveSwitchAd) ShowAppOpenAd();
}

void OVAdmobManager::blockAppOpenAd(bool value) {
    if (value) {
        _isShowingAd = true;
    } else {
        // The delay covers a resume that arrives just after the ad closes. With a close at game
        // time 100 the flag falls at 102, so a resume at 101 shows no app-open ad.
        invoke("ResetAdFlag", kFlagReset);
    }
}

void OVAdmobManager::ResetAdFlag() { _isShowingAd = false; }

sp::AdRequestSpec OVAdmobManager::CreateAdRequest() const {
    sp::AdNetwork* sdk = network();
    return sdk ? sdk->defaultRequest() : sp::AdRequestSpec{};
}

// Retries at once after failures 1 to 4. The fifth sets the counter back to 0 and schedules one
// reload 20 s later; failures reported during that pause are neither counted nor retried. A
// successful load does not touch the counter, so it counts failures since the last pause, not
// failures in a row.
void OVAdmobManager::handleFailedRequest(int32_t& counter, bool& pending, const char* reload, const char* resetFlag) {
    if (pending) return;
    ++counter;
    if (counter < kFailuresBeforePause) {
        // The reload is looked up by name, so it must be listed in methods(); an unknown name
        // gives a negative index and no retry happens.
        const int index = type().findMethod(reload);
        if (index >= 0) type().callMethod(*this, index);
        return;
    }
    counter = 0;
    pending = true;
    invoke(reload, kRetryPause);
    // Runs after the same 20 s as the reload, so the rule counts failures again once the pause is
    // over.
    invoke(resetFlag, kRetryPause);
}

void OVAdmobManager::HandleFailedInterstitialRequest() {
    handleFailedRequest(failedInterstitialRequestAttempts, pendingInterstitialRequest, "RequestAndLoadInterstitialAd",
                        "ResetInterstitialRequestFlag");
}
void OVAdmobManager::ResetInterstitialRequestFlag() { pendingInterstitialRequest = false; }

void OVAdmobManager::HandleFailedRewardedRequest() {
    handleFailedRequest(failedRewardedRequestAttempts, pendingRewardedRequest, "RequestAndLoadRewardedAd",
                        "ResetRewardedRequestFlag");
}
void OVAdmobManager::ResetRewardedRequestFlag() { pendingRewardedRequest = false; }

// Serves failed loads, failed shows and expired ads alike, so the three share one count.
void OVAdmobManager::HandleFailedSwitchRequest() {
    handleFailedRequest(failedSwitchRequestAttempts, pendingSwitchRequest, "RequestAndLoadAppOpenAd",
                        "ResetSwitchRequestFlag");
}
void OVAdmobManager::ResetSwitchRequestFlag() { pendingSwitchRequest = false; }

// ---------------------------------------------------------------------------------------------
// Banner
// ---------------------------------------------------------------------------------------------

void OVAdmobManager::CheckRequestBanner() {
    // The facade's CheckLoadBanner uses the same flag, so whichever of the two runs first makes
    // the request and the other does nothing.
    if (startedBannerView) return;
    startedBannerView = true;
    RequestBannerAd();
}

// Replaces the banner with a new one and keeps the cycle going: a load, a failed load or a close
// schedules the next request 20 s later. Banner failures therefore repeat at that fixed pace and
// do not use the retry rule of the full-screen ads.
void OVAdmobManager::RequestBannerAd() {
    admobLog("Requesting Banner ad.");
    sp::AdNetwork* sdk = network();
    if (sdk == nullptr) return;
    // The old view is destroyed before its pointer is overwritten, so two banners do not stand on
    // screen together.
    if (bannerView) bannerView->destroy();
    bannerAdPosition = sp::BannerAnchor::Bottom;
    // Worked out anew on each request, so a changed screen orientation is picked up at the next
    // refresh.
    const sp::BannerSize size = sdk->anchoredAdaptiveBannerSize(sdk->screenOrientation(), sp::AdNetwork::kFullWidth);
    bannerView = sdk->createBanner(ID_BannerAd, size, bannerAdPosition);
    sp::Ref<OVAdmobManager> self(this);
    sp::BannerView& view = *bannerView;
    view.onLoaded = [self] {
        admobLog("Banner ad loaded.");
        if (auto* m = self.get()) m->invoke("RequestBannerAd", kBannerRefresh);
    };
    view.onLoadFailed = [self](const sp::AdFault& error) {
        admobLog("Banner ad failed to load with error: " + sp::AdNetwork::errorMessage(error));
        if (auto* m = self.get()) m->invoke("RequestBannerAd", kBannerRefresh);
    };
    view.onImpression = [] { admobLog("Banner ad recorded an impression."); };
    view.onClicked = [] { admobLog("Banner ad recorded a click."); };
    view.onOpened = [] { admobLog("Banner ad opening."); };
    view.onClosed = [self] {
        admobLog("Banner ad closed.");
        if (auto* m = self.get()) m->invoke("RequestBannerAd", kBannerRefresh);
    };
    view.onPaid = [](const sp::AdEarning& value) {
        sp::Log::info(paidLine("Banner ad received a paid event.", value));
    };
    // Loading starts after the handlers are attached, so no result can arrive without a listener.
    view.load(CreateAdRequest());
}

void OVAdmobManager::LoadBannerAd() {
    // A call before initialisation is dropped, not queued; the initialisation completion requests
    // a banner itself.
    if (admobReady) RequestBannerAd();
}

void OVAdmobManager::DestroyBannerAd() {
    // The pointer is kept, so HasBannerView stays true after this.
    if (bannerView) bannerView->destroy();
}

// ---------------------------------------------------------------------------------------------
// App-open
// ---------------------------------------------------------------------------------------------

void OVAdmobManager::DestroyAppOpenAd() {
    if (appOpenAd) appOpenAd->destroy();
    // Dropping the pointer makes IsAppOpenAdAvailable answer false until a new ad has arrived.
    appOpenAd.reset();
}

// Discards the current ad first, then loads another. The ad is stored with an expiry time and its
// handlers when the load succeeds.
void OVAdmobManager::RequestAndLoadAppOpenAd() {
    admobLog("Requesting AppOpen ad.");
    DestroyAppOpenAd();
    sp::AdNetwork* sdk = network();
    if (sdk == nullptr) return;
    sp::Ref<OVAdmobManager> self(this);
    sdk->loadAppOpen(ID_AppOpenAd, sdk->screenOrientation(), CreateAdRequest(),
                     [self](std::shared_ptr<sp::FullScreenAd> ad, std::optional<sp::AdFault> error) {
                         OVAdmobManager* m = self.get();
                         if (m == nullptr) return;
                         if (error) {
                             admobLog("AppOpen ad failed to load with error: " + sp::AdNetwork::errorMessage(*error));
                             m->HandleFailedSwitchRequest();
                             return;
                         }
                         // An answer with neither an ad nor an error is logged but does not start
                         // a retry.
                         if (!ad) {
                             admobLog("AppOpen ad failed to load.");
                             return;
                         }
                         admobLog("AppOpen ad loaded. Please background the app and return.");
                         m->appOpenAd = ad;
                         // An ad loaded at 10:00 counts as expired from 14:00 with the default
                         // timeout of 4 hours.
                         m->appOpenExpireTime = LocalNow() + m->APPOPEN_TIMEOUT;
                         m->attachAppOpenHandlers(*ad);
                     });
}

// The handlers capture a Ref to the manager and not the ad's shared pointer, since an ad that owns
// a pointer to itself through its callbacks would not be freed.
void OVAdmobManager::attachAppOpenHandlers(sp::FullScreenAd& ad) {
    sp::Ref<OVAdmobManager> self(this);
    ad.onOpened = [self] {
        if (auto* m = self.get()) m->_isShowingAd = true;
        admobLog("AppOpen ad opening.");
    };
    ad.onClosed = [self] {
        OVAdmobManager* m = self.get();
        if (m) m->blockAppOpenAd(false);
        admobLog("AppOpen ad closed.");
        if (m) m->RequestAndLoadAppOpenAd();
    };
    ad.onShowFailed = [self](const sp::AdFault& error) {
        OVAdmobManager* m = self.get();
        if (m) m->blockAppOpenAd(false);
        admobLog("AppOpen ad failed to show with error: " + sp::AdNetwork::errorMessage(error));
        // A failed show leads to a reload through the same counter as a failed load.
        if (m) m->HandleFailedSwitchRequest();
    };
    ad.onImpression = [] { admobLog("AppOpen ad recorded an impression."); };
    ad.onClicked = [] { admobLog("AppOpen ad recorded a click."); };
    ad.onPaid = [](const sp::AdEarning& value) { sp::Log::info(paidLine("AppOpen ad received a paid event.", value)); };
}

// This is more than a query: finding an expired ad also starts a replacement through the retry
// rule. The ad is checked for presence first, then for readiness, then for another ad on screen,
// so an expired one is not replaced while _isShowingAd is set.
bool OVAdmobManager::IsAppOpenAdAvailable() {
    if (!appOpenAd) return false;
    if (!appOpenAd->canShow()) return false;
    if (_isShowingAd) return false;
    if (LocalNow() < appOpenExpireTime) return true;
    HandleFailedSwitchRequest();
    return false;
}

void OVAdmobManager::ShowAppOpenAd() {
    sp::Log::info("checking if can show app open ad");
    if (IsAppOpenAdAvailable()) {
        sp::Log::info("showing app open ad");
        // Set before the show rather than in onOpened, so a resume in between cannot start a
        // second show.
        _isShowingAd = true;
        appOpenAd->show();
    } else {
        admobLog("appopen ad is not ready yet.");
    }
}

// ---------------------------------------------------------------------------------------------
// Interstitial
// ---------------------------------------------------------------------------------------------

void OVAdmobManager::RequestAndLoadInterstitialAd() {
    admobLog("Requesting Interstitial ad.");
    // The destroyed ad stays in the field until the new one arrives, so nothing can be shown meanwhile.
    if (interstitialAd) interstitialAd->destroy();
    sp::AdNetwork* sdk = network();
    if (sdk == nullptr) return;
    sp::Ref<OVAdmobManager> self(this);
    sdk->loadInterstitial(ID_InterstitialAd, CreateAdRequest(),
                          [self](std::shared_ptr<sp::FullScreenAd> ad, std::optional<sp::AdFault> error) {
                              OVAdmobManager* m = self.get();
                              if (m == nullptr) return;
                              // An error goes to the retry rule, while a missing ad without an
                              // error ends the attempt.
                              if (error) {
                                  admobLog("Interstitial ad failed to load with error: " +
                                           sp::AdNetwork::errorMessage(*error));
                                  m->HandleFailedInterstitialRequest();
                                  return;
                              }
                              if (!ad) {
                                  admobLog("Interstitial ad failed to load.");
                                  return;
                              }
                              admobLog("Interstitial ad loaded.");
                              // Takes the place of the destroyed ad, which makes
                              // CanShowInterstitialAd able to succeed again.
                              m->interstitialAd = ad;
                              m->attachInterstitialHandlers(*ad);
                          });
}

void OVAdmobManager::attachInterstitialHandlers(sp::FullScreenAd& ad) {
    sp::Ref<OVAdmobManager> self(this);
    ad.onOpened = [self] {
        OVAdmobManager* m = self.get();
        if (m) m->_isShowingAd = true;
        admobLog("Interstitial ad opening.");
        // Reaches the bridge through the facade's OnAdStart and stops game time.
        if (m) m->OnAdOpeningEvent.emit();
    };
    ad.onClosed = [self] {
        OVAdmobManager* m = self.get();
        if (m) m->blockAppOpenAd(false);
        admobLog("Interstitial ad closed.");
        if (!m) return;
        // Listeners run inside this call and may destroy the manager, so the Ref is looked up
        // again before the next load is requested.
        m->OnAdClosedEvent.emit();
        if (auto* again = self.get()) again->RequestAndLoadInterstitialAd();
    };
    ad.onShowFailed = [self](const sp::AdFault& error) {
        OVAdmobManager* m = self.get();
        if (m) m->blockAppOpenAd(false);
        admobLog("Interstitial ad failed to show with error: " + sp::AdNetwork::errorMessage(error));
        // No signal goes out here, unlike for a rewarded ad: the bridge holds no callbacks for an
        // interstitial that would need an answer.
        if (m) m->HandleFailedInterstitialRequest();
    };
    ad.onImpression = [] { admobLog("Interstitial ad recorded an impression."); };
    ad.onClicked = [] { admobLog("Interstitial ad recorded a click."); };
    ad.onPaid = [](const sp::AdEarning& value) {
        sp::Log::info(paidLine("Interstitial ad received a paid event.", value));
    };
}

bool OVAdmobManager::CanShowInterstitialAd() const { return interstitialAd && interstitialAd->canShow(); }

void OVAdmobManager::ShowInterstitialAd() {
    if (CanShowInterstitialAd()) {
        // Set ahead of onOpened to block app-open ads from the moment the show is requested.
        _isShowingAd = true;
        interstitialAd->show();
    } else {
        admobLog("Interstitial ad is not ready yet.");
    }
}

void OVAdmobManager::DestroyInterstitialAd() {
    if (interstitialAd) interstitialAd->destroy();
}

// ---------------------------------------------------------------------------------------------
// Rewarded
// ---------------------------------------------------------------------------------------------

void OVAdmobManager::RequestAndLoadRewardedAd() {
    admobLog("Requesting Rewarded ad.");
    // The current ad is not destroyed first, unlike an interstitial; it stays in the field until a
    // new one replaces it.
    sp::AdNetwork* sdk = network();
    if (sdk == nullptr) return;
    sp::Ref<OVAdmobManager> self(this);
    sdk->loadRewarded(ID_RewardedAd, CreateAdRequest(),
                      [self](std::shared_ptr<sp::FullScreenAd> ad, std::optional<sp::AdFault> error) {
                          OVAdmobManager* m = self.get();
                          if (m == nullptr) return;
                          if (error) {
                              admobLog("Rewarded ad failed to load with error: " + sp::AdNetwork::errorMessage(*error));
                              m->HandleFailedRewardedRequest();
                              return;
                          }
                          if (!ad) {
                              admobLog("Rewarded ad failed to load.");
                              return;
                          }
                          admobLog("Rewarded ad loaded.");
                          m->rewardedAd = ad;
                          m->attachRewardedHandlers(*ad);
                      });
}

// Works like the interstitial handlers, but a failed show is also reported, because the bridge is
// waiting to run one of the caller's callbacks.
void OVAdmobManager::attachRewardedHandlers(sp::FullScreenAd& ad) {
    sp::Ref<OVAdmobManager> self(this);
    ad.onOpened = [self] {
        OVAdmobManager* m = self.get();
        if (m) m->_isShowingAd = true;
        admobLog("Rewarded ad opening.");
        if (m) m->OnAdOpeningEvent.emit();
    };
    ad.onClosed = [self] {
        OVAdmobManager* m = self.get();
        if (m) m->blockAppOpenAd(false);
        admobLog("Rewarded ad closed.");
        if (!m) return;
        // The bridge reads ADMOB_REWARDED during this call, so the reward callback must have run
        // before the close; otherwise the ad counts as closed early and nothing is paid.
        m->OnAdClosedEvent.emit();
        if (auto* again = self.get()) again->RequestAndLoadRewardedAd();
    };
    ad.onShowFailed = [self](const sp::AdFault& error) {
        OVAdmobManager* m = self.get();
        if (m) m->blockAppOpenAd(false);
        admobLog("Rewarded ad failed to show with error: " + sp::AdNetwork::errorMessage(error));
        if (!m) return;
        // Lets the bridge run the fail callback and accept new requests. The manager is looked up
        // again afterwards because a listener may have destroyed it.
        m->OnAdFailedToLoadEvent.emit();
        if (auto* again = self.get()) again->HandleFailedRewardedRequest();
    };
    ad.onImpression = [] { admobLog("Rewarded ad recorded an impression."); };
    ad.onClicked = [] { admobLog("Rewarded ad recorded a click."); };
    ad.onPaid = [](const sp::AdEarning& value) { sp::Log::info(paidLine("Rewarded ad received a paid event.", value)); };
}

bool OVAdmobManager::CanShowRewardedAd() const { return rewardedAd && rewardedAd->canShow(); }

bool OVAdmobManager::ShowRewardedAd() {
    // Cleared before each attempt, so a reward from an earlier ad cannot pay for this one.
    OV_GlobalRef::ADMOB_REWARDED = false;
    if (!CanShowRewardedAd()) {
        admobLog("Rewarded ad is not ready yet.");
        // The signal is handled before this method returns, so the caller's fail callback has
        // already run when false comes back.
        OnAdFailedToLoadEvent.emit();
        return false;
    }
    _isShowingAd = true;
    // Runs when the reward is granted, not when the ad closes. It just records the fact; the
    // bridge pays out on the close signal, and the amount goes to the log alone.
    rewardedAd->show([](double amount) {
        OV_GlobalRef::ADMOB_REWARDED = true;
        admobLog("Rewarded ad granted a reward: " + generalNumber(amount));
    });
    return true;
}

void OVAdmobManager::RewardPlayer() {
    // Without a bridge there is no waiting request, so nothing happens.
    if (OVAdBridge::instance) OVAdBridge::instance->RewardPlayer();
}

}  // namespace ORVETH::OV
