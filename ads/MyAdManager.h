#pragma once
#include "engine/core/Component.h"

namespace ORVETH::OV {

/// A finish-zone trigger that, despite its name, shows no ads: an object tagged "Finish" that
/// enters its trigger volume is destroyed, and this object glides to the world origin in 1 s.
class MyAdManager : public sp::Component {
public:
    void ShowInterstitialAd() {}
    void ShowRewardVideo() {}

protected:
    void onTriggerEnter(sp::Collider& other) override;
};

}  // namespace ORVETH::OV
