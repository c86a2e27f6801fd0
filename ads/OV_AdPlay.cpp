/*
 * Joins the ad manager to the rest of the game. One instance survives scene reloads, creates the
 * manager on its own object and forwards the manager's three signals to static ones, where the
 * bridge and isAdPlaying listen. LoadAdmobManager has to run before the show and banner calls have
 * an effect; until then they do nothing and the availability checks answer false.
 */
#include "ads/OV_AdPlay.h"

#include "ads/OVAdmobManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace ORVETH::OV {

// Being static, these keep their listeners when the world goes away; ResetForNewRun empties them.
sp::Signal<> OV_AdPlay::OnAdLoading;
sp::Signal<> OV_AdPlay::OnAdFailedToLoad;
sp::Signal<> OV_AdPlay::OnAdStart;
sp::Signal<> OV_AdPlay::OnAdComplete;
sp::Signal<> OV_AdPlay::OnAdSkip;
OV_AdPlay* OV_AdPlay::instance = nullptr;

void OV_AdPlay::AdmobManager(OVAdmobManager* manager) { admobManager_ = sp::Ref<OVAdmobManager>(manager); }

void OV_AdPlay::onCreated() {
    if (instance != nullptr && instance != this) {
        // The first facade stays; a later copy removes its whole object.
        world().destroyImmediate(object());
        return;
    }
    instance = this;
    world().keepAcrossReload(object());
    sp::Log::info("ov_adplay in " + object().name());
}

void OV_AdPlay::onEnabled() {
    if (instance != this || listenersAdded_) return;
    // Added once: the facade lives for the whole run, and never removes them.
    listenersAdded_ = true;
    // The listeners look up instance when they run and capture no pointer, so they do nothing
    // after the facade is destroyed.
    OnAdStart.connect([] { if (instance) instance->isAdPlaying = true; });
    OnAdFailedToLoad.connect([] { if (instance) instance->isAdPlaying = false; });
    OnAdComplete.connect([] { if (instance) instance->isAdPlaying = false; });
}

void OV_AdPlay::onDestroyed() {
    if (instance == this) instance = nullptr;
}

void OV_AdPlay::LoadAdmobManager() {
    // A second call must stop here, or another manager would be added and its signals connected as
    // well.
    if (AdmobManager() != nullptr) return;
    sp::Log::info("mapping admob event triggers to ima event triggers");
    OVAdmobManager& manager = object().addComponent<OVAdmobManager>();
    AdmobManager(&manager);
    // A manager signal passes through here to the static one: opening becomes start, closing
    // becomes complete.
    manager.OnAdOpeningEvent.connect([] { OnAdStart.emit(); });
    manager.OnAdFailedToLoadEvent.connect([] { OnAdFailedToLoad.emit(); });
    manager.OnAdClosedEvent.connect([] { OnAdComplete.emit(); });
}

void OV_AdPlay::CheckLoadBanner() {
    OVAdmobManager* m = AdmobManager();
    if (m == nullptr || m->startedBannerView) return;
    m->startedBannerView = true;
    m->RequestBannerAd();
}

void OV_AdPlay::LoadAdmobBanner() {
    // Before initialisation the request is dropped; the manager asks for its first banner itself.
    if (OVAdmobManager* m = AdmobManager(); m != nullptr && m->admobReady) m->RequestBannerAd();
}

void OV_AdPlay::DestroyAdmobBanner() {
    if (OVAdmobManager* m = AdmobManager(); m != nullptr && m->HasBannerView()) m->DestroyBannerAd();
}

void OV_AdPlay::LoadAdmobInterstitial() {
    if (OVAdmobManager* m = AdmobManager()) m->ShowInterstitialAd();
}

void OV_AdPlay::LoadAdmobRewarded() {
    if (OVAdmobManager* m = AdmobManager()) (void)m->ShowRewardedAd();
}

void OV_AdPlay::LoadAdmobAppOpen() {
    if (OVAdmobManager* m = AdmobManager()) m->ShowAppOpenAd();
}

bool OV_AdPlay::CanShowAdmobInterstitial() const {
    const OVAdmobManager* m = AdmobManager();
    return m != nullptr && m->CanShowInterstitialAd();
}

bool OV_AdPlay::CanShowAdmobRewarded() const {
    const OVAdmobManager* m = AdmobManager();
    const bool can = m != nullptr && m->CanShowRewardedAd();
    sp::Log::info(std::string("is admob manager null: ") + (m == nullptr ? "True" : "False"));
    sp::Log::info(std::string("can show rewarded ads from admob: ") + (can ? "True" : "False"));
    return can;
}

// Drops the listeners of the facade and the bridge too, so those of a new run must connect again.
void OV_AdPlay::ResetForNewRun() {
    OnAdLoading.clear();
    OnAdFailedToLoad.clear();
    OnAdStart.clear();
    OnAdComplete.clear();
    OnAdSkip.clear();
    instance = nullptr;
}

}  // namespace ORVETH::OV
