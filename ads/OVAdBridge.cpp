/*
 * Turns the game's ad requests into calls on the ad manager and turns the facade's signals back
 * into game state. A rewarded request parks its two callbacks here until the ad completes or
 * fails; loadingrewardad marks that span and keeps a second request out. Ad start sets the time
 * scale to 0, and completion or failure sets it back to 1.
 */
#include "ads/OVAdBridge.h"

#include "ads/OVAdmobManager.h"
#include "ads/OV_AdPlay.h"
#include "ads/OV_GlobalRef.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace ORVETH::OV {
namespace {

// Null while there is no facade, or while the facade has no manager yet.
OVAdmobManager* manager() { return OV_AdPlay::instance ? OV_AdPlay::instance->AdmobManager() : nullptr; }

}  // namespace

OVAdBridge* OVAdBridge::instance = nullptr;

void OVAdBridge::onCreated() {
    if (instance != nullptr && instance != this) {
        world().destroyImmediate(object());
        return;
    }
    instance = this;
    world().keepAcrossReload(object());
}

void OVAdBridge::onEnabled() {
    // A duplicate connects nothing, so one ad event is not handled twice.
    if (instance != this) return;
    failedListener_ = OV_AdPlay::OnAdFailedToLoad.connect(refBase(), [] { if (instance) instance->OnAdFailedToLoad(); });
    startListener_ = OV_AdPlay::OnAdStart.connect(refBase(), [] { if (instance) instance->OnAdStart(); });
    completeListener_ = OV_AdPlay::OnAdComplete.connect(refBase(), [] { if (instance) instance->OnAdComplete(); });
}

void OVAdBridge::onDisabled() {
    failedListener_.disconnect();
    startListener_.disconnect();
    completeListener_.disconnect();
}

void OVAdBridge::onDestroyed() {
    onDisabled();
    if (instance == this) instance = nullptr;
}

void OVAdBridge::LoadAdNormal(float delay) {
    // The interval is checked when the ad is requested; a delayed show does not check it again.
    if (!OV_GlobalRef::AD_INTERVAL_COMPLETE()) {
        sp::Log::info("[ADMOB]:[" + object().name() + " (ORVETH.OV.OVAdBridge)]: ad_interval cooldown");
        return;
    }
    if (delay > 0.f) {
        invoke("LoadAdNormalDelayed", delay);
        return;
    }
    if (OVAdmobManager* m = manager()) m->ShowInterstitialAd();
}

void OVAdBridge::LoadAdNormalDelayed() {
    if (OVAdmobManager* m = manager()) m->ShowInterstitialAd();
}

void OVAdBridge::LoadAdRewarded(Action complete, Action fail) {
    if (loadingrewardad) return;
    loadingrewardad = true;
    rewardCompleteAction = std::move(complete);
    rewardFailAction = std::move(fail);
    if (OVAdmobManager* m = manager()) {
        (void)m->ShowRewardedAd();
        return;
    }
    // No ad network manager yet: the same end as a rewarded ad that is not ready.
    sp::Log::info("[ADMOB]: Rewarded ad is not ready yet.");
    // Runs the new fail callback before returning and clears the request, so the next one is
    // accepted.
    OnAdFailedToLoad();
}

void OVAdBridge::LoadBanner() {
    if (OV_AdPlay::instance) OV_AdPlay::instance->LoadAdmobBanner();
}

void OVAdBridge::DestroyBanner() {
    if (OV_AdPlay::instance) OV_AdPlay::instance->DestroyAdmobBanner();
}

void OVAdBridge::OnAdStart() { world().setTimeScale(0.f); }

void OVAdBridge::OnAdComplete() {
    // The completion callback runs before the time scale becomes 1, so a time scale it sets is
    // overwritten.
    if (loadingrewardad) RewardPlayer();
    world().setTimeScale(1.f);
}

void OVAdBridge::OnAdFailedToLoad() {
    world().setTimeScale(1.f);
    // loadingrewardad is still true during the fail callback, so a rewarded request made from it
    // is ignored.
    if (loadingrewardad) OnRewardedAdFail();
    loadingrewardad = false;
    rewardCompleteAction = nullptr;
    rewardFailAction = nullptr;
}

void OVAdBridge::OnRewardedAdFail() {
    if (rewardFailAction) {
        // Calling a copy keeps the function alive even if the callback replaces the field.
        Action fail = rewardFailAction;
        fail();
    } else if (sp::SceneObject* message = displaymessage.get()) {
        message->setActive(true);
    }
}

void OVAdBridge::RewardPlayer() {
    loadingrewardad = false;
    sp::Log::info(std::string("admob ad rewarded: ") + (OV_GlobalRef::ADMOB_REWARDED ? "True" : "False"));
    // The action is taken out and the request state cleared before the call, so the callback may
    // ask for another rewarded ad.
    Action complete = std::move(rewardCompleteAction);
    rewardCompleteAction = nullptr;
    rewardFailAction = nullptr;
    if (OV_GlobalRef::ADMOB_REWARDED && complete) complete();
}

}  // namespace ORVETH::OV
