#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"

namespace ORVETH::OV {

class OVAdmobManager;

/// The ad facade: owner of the single ad network manager and publisher of the ad layer's
/// game-wide events. Placed in the scene once; it and the manager survive scene reloads.
class OV_AdPlay : public sp::Component {
public:
    // Game-wide events; they live for the whole run, so listeners are never lost with a scene.
    static sp::Signal<> OnAdLoading;  ///< never raised
    static sp::Signal<> OnAdFailedToLoad;
    static sp::Signal<> OnAdStart;
    static sp::Signal<> OnAdComplete;
    static sp::Signal<> OnAdSkip;  ///< never raised

    /// The single facade, or null.
    static OV_AdPlay* instance;

    /// The manager; null until LoadAdmobManager has run.
    OVAdmobManager* AdmobManager() const { return admobManager_.get(); }
    void AdmobManager(OVAdmobManager* manager);
    bool isAdPlaying = false;

    /// Creates the manager once, on this facade's object, and maps its three events.
    void LoadAdmobManager();
    void CheckLoadBanner();
    void LoadAdmobBanner();
    void DestroyAdmobBanner();
    void LoadAdmobInterstitial();
    void LoadAdmobRewarded();
    void LoadAdmobAppOpen();
    bool CanShowAdmobInterstitial() const;
    bool CanShowAdmobRewarded() const;

    /// Clears the events' listeners and the instance (a fresh session in the same process).
    static void ResetForNewRun();

protected:
    void onCreated() override;
    void onEnabled() override;
    void onDestroyed() override;

private:
    sp::Ref<OVAdmobManager> admobManager_;
    bool listenersAdded_ = false;
};

}  // namespace ORVETH::OV
