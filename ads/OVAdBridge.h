#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"

namespace ORVETH::OV {

/// The only door through which play asks for ads: a paced interstitial after an optional delay,
/// and a rewarded ad with a completion and a failure callback. Game time stands still while an
/// interstitial or rewarded ad is open. Placed in the scene once; it survives scene reloads.
class OVAdBridge : public sp::Component {
public:
    using Action = std::function<void()>;

    /// The single bridge, or null.
    static OVAdBridge* instance;

    /// Shown when a rewarded request fails and the caller gave no failure callback.
    sp::Ref<sp::SceneObject> displaymessage;
    Action rewardCompleteAction;
    Action rewardFailAction;
    bool loadingrewardad = false;

    /// An interstitial, paced by the interval rule; delay in seconds of game time (0 or less: now).
    void LoadAdNormal(float delay);
    /// A rewarded ad: complete runs if the reward was earned; fail (or the message) if no ad could
    /// be shown; neither if the ad closed early. Ignored while another request is in progress.
    void LoadAdRewarded(Action complete, Action fail);
    void LoadBanner();
    void DestroyBanner();

    void LoadAdNormalDelayed();
    void OnAdStart();
    void OnAdComplete();
    void OnAdFailedToLoad();
    void OnRewardedAdFail();
    void RewardPlayer();
    void PauseAudios() {}
    void ContinueAudios() {}

    static const sp::MethodTable<OVAdBridge>& methods() {
        static const sp::MethodTable<OVAdBridge> table{{"LoadAdNormalDelayed", &OVAdBridge::LoadAdNormalDelayed}};
        return table;
    }

    void visitRefs(sp::RefVisitor& v) override { v(displaymessage); }

protected:
    void onCreated() override;
    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    // Bound to this bridge, and taken out when it is switched off.
    sp::ScopedConnection startListener_;
    sp::ScopedConnection completeListener_;
    sp::ScopedConnection failedListener_;
};

}  // namespace ORVETH::OV
