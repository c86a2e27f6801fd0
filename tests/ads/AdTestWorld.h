#pragma once
#include <gtest/gtest.h>

#include <string>

#include "ads/DisplayMessage.h"
#include "ads/OVAdBridge.h"
#include "ads/OVAdmobManager.h"
#include "ads/OV_AdPlay.h"
#include "ads/OV_GlobalRef.h"
#include "engine/ads_sdk/AdNetwork.h"
#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

namespace ORVETH::OV::test {

/// Network behaviour for tests: everything answers at the next frame.
inline sp::AdNetworkBehaviour quickNetwork() {
    sp::AdNetworkBehaviour b;
    b.initSeconds = 0.0;
    for (auto f : {sp::AdFormat::Banner, sp::AdFormat::Interstitial, sp::AdFormat::Rewarded, sp::AdFormat::AppOpen}) {
        b.of(f).latencySeconds = 0.0;
        b.of(f).openSeconds = 10.0;
        b.of(f).closableAfterSeconds = 3.0;
    }
    return b;
}

/// A headless world with the simulated ads network and a scene holding the ad facade, the ad
/// bridge and a message panel, as the game's scene does. The package's static state starts afresh.
class AdTestWorld {
public:
    explicit AdTestWorld(sp::AdNetworkBehaviour behaviour = quickNetwork()) : network(std::move(behaviour)) {
        OV_GlobalRef::ResetForNewRun();
        OV_AdPlay::ResetForNewRun();
        OVAdmobManager::DefaultUnitIds = OVAdmobManager::BuiltInUnitIds();
        OVAdmobManager::LocalNow = [this] { return localNow; };
        tw.addSystem(network);
        tw.load(scene());
    }
    ~AdTestWorld() {
        OVAdmobManager::LocalNow = [] { return std::chrono::system_clock::now(); };
        OV_GlobalRef::ResetForNewRun();
    }

    /// The scene set-up: the facade, the bridge and its message panel (run again by a reload).
    static std::function<void(sp::World&)> scene() {
        return [](sp::World& w) {
            w.createObject("AdPlay").addComponent<OV_AdPlay>();
            auto& bridge = w.createObject("AdBridge").addComponent<OVAdBridge>();
            sp::SceneObject& message = w.createObject("Message");
            message.addComponent<DisplayMessage>();
            message.setActive(false);
            bridge.displaymessage = message.ref();
            if (OVAdBridge::instance) OVAdBridge::instance->displaymessage = message.ref();
        };
    }

    sp::World& world() { return tw.world(); }
    sp::LogCapture& log() { return tw.log(); }
    void step(int frames = 1) { tw.step(frames); }
    /// Whole frames for that many seconds of real (unscaled) time.
    void advance(double seconds) { tw.advance(seconds); }

    /// Init as the backend client does, then frames until the SDK has initialised.
    OVAdmobManager& startAds() {
        OV_GlobalRef::Init();
        step(3);
        OVAdmobManager* m = OV_AdPlay::instance->AdmobManager();
        EXPECT_NE(m, nullptr);
        EXPECT_TRUE(m->admobReady);
        return *m;
    }
    OVAdmobManager* manager() const { return OV_AdPlay::instance ? OV_AdPlay::instance->AdmobManager() : nullptr; }
    sp::SceneObject* message() const { return OVAdBridge::instance ? OVAdBridge::instance->displaymessage.get() : nullptr; }

    int count(const std::string& line) { return tw.log().count(line); }

    sp::AdNetwork network;  // declared first: it outlives the world that uses it
    sp::test::TestWorld tw;
    OVAdmobManager::LocalTime localNow = std::chrono::system_clock::time_point(std::chrono::hours(1000));
};

}  // namespace ORVETH::OV::test
