#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads_sdk/AdTypes.h"
#include "engine/ads_sdk/BannerView.h"
#include "engine/ads_sdk/FullScreenAd.h"
#include "engine/core/EngineSystem.h"

namespace sp {

/// Stand-in for the mobile ads SDK: a simulated ads network that fills, fails, opens and closes
/// ads as its behaviour says (fill per format, latency, load errors, show failures, open time,
/// whether the viewer watches a rewarded ad to the end, scripted outcomes).
///
/// Its clock is the world's unscaled clock, read at the start of every frame. Every completion
/// and ad event is delivered then, on the main thread, between frames: never from inside the call
/// that caused it. A full-screen ad that opens runs for its open time and then ends by itself (a
/// rewarded ad grants its reward first); the close control (closeOpenAd) ends it earlier once its
/// closable time has passed, and a rewarded ad closed before its end grants nothing.
class AdNetwork : public EngineSystem {
public:
    /// Width argument for anchoredAdaptiveBannerSize: as wide as the screen.
    static constexpr int kFullWidth = -1;
    using LoadDone = std::function<void(std::shared_ptr<FullScreenAd>, std::optional<AdFault>)>;

    explicit AdNetwork(AdNetworkBehaviour behaviour = {});
    ~AdNetwork() override;
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    AdNetworkBehaviour& behaviour() { return behaviour_; }
    const AdNetworkBehaviour& behaviour() const { return behaviour_; }

    // ---- SDK operations ----
    void setEventsOnMainThread(bool on) { eventsOnMainThread_ = on; }
    bool eventsOnMainThread() const { return eventsOnMainThread_; }
    /// The phone option that pauses the app while a full-screen ad is displayed (kept, no effect here).
    void setPauseAppWhileFullScreen(bool on) { pauseAppWhileFullScreen_ = on; }
    bool pauseAppWhileFullScreen() const { return pauseAppWhileFullScreen_; }
    /// Initialises; done runs once, initSeconds later.
    void initialise(std::function<void()> done);
    bool initialised() const { return initialised_; }
    AdRequestSpec defaultRequest() const { return {}; }
    /// A banner as wide as width (kFullWidth: the screen) with a height that suits the screen:
    /// with a known density 50 to 90 density-independent pixels (8 % of the screen's height in
    /// between), else 8 % of the height in pixels, 32 to 90.
    BannerSize anchoredAdaptiveBannerSize(ScreenOrientation orientation, int width) const;
    void setScreenSize(int width, int height);
    /// The screen's density in dots per inch (0: unknown).
    void setScreenDensity(float dpi) { dpi_ = dpi > 0.f ? dpi : 0.f; }
    ScreenOrientation screenOrientation() const;
    std::shared_ptr<BannerView> createBanner(std::string unitId, BannerSize size, BannerAnchor anchor);
    void loadInterstitial(std::string unitId, const AdRequestSpec& request, LoadDone done);
    void loadRewarded(std::string unitId, const AdRequestSpec& request, LoadDone done);
    void loadAppOpen(std::string unitId, ScreenOrientation orientation, const AdRequestSpec& request, LoadDone done);
    /// Error text for the logs.
    static const std::string& errorMessage(const AdFault& fault) { return fault.message; }

    // ---- the viewer's side: what is on screen, and the close control ----
    /// The full-screen ad that is open, or null.
    const FullScreenAd* openAd() const;
    /// Seconds of the unscaled clock since the open ad opened.
    double openAdSeconds() const;
    /// Seconds until the open ad ends by itself.
    double openAdSecondsLeft() const;
    /// Whether the close control works now.
    bool openAdClosable() const;
    /// The close control: closes the open ad at the next frame. False (and nothing happens) when no
    /// ad is open or its closable time has not passed.
    bool closeOpenAd();
    /// The banner on screen (the last one loaded and not destroyed), or null.
    const BannerView* shownBanner() const;
    /// A tap on the banner on screen: clicked and opened now, closed a second later.
    void tapBanner();

    // ---- the phone's audio focus ----
    /// A full-screen ad takes the screen and the sound: the app loses audio focus when the ad
    /// opens and gets it back when it closes. The listener hears each change (false: lost).
    void setAudioFocusListener(std::function<void(bool held)> listener) { focusListener_ = std::move(listener); }
    bool audioFocusHeld() const { return focusHeld_; }

    // ---- counters ----
    int64_t opened(AdFormat format) const { return opened_[static_cast<size_t>(format)]; }
    int64_t loadsStarted(AdFormat format) const { return loads_[static_cast<size_t>(format)]; }
    int64_t bannersLoaded() const { return bannersLoaded_; }
    /// The clock of the last frame, seconds.
    double now() const { return now_; }
    /// Events waiting to be delivered.

    void beginFrame(World& world) override;

    /// Recording and replaying a session: drawn sees every load and show outcome as the network
    /// decides it (format, show or load, the outcome's number); supply, when set, gives the
    /// outcome instead (nullopt: the network's own stands).
    struct OutcomeHooks {
        std::function<void(AdFormat format, bool show, int outcome)> drawn;
        std::function<std::optional<int>(AdFormat format, bool show)> supply;
    };
    void setOutcomeHooks(OutcomeHooks hooks) { outcomeHooks_ = std::move(hooks); }

    /// Delivers every event due at time now (what beginFrame does with the world's clock).
    void deliverDue(double now);

private:
    friend class FullScreenAd;
    friend class BannerView;
    struct Pending {
        double due;
        uint64_t seq;
        std::function<void()> fn;
    };
    void post(double delay, std::function<void()> fn);
    void load(AdFormat format, std::string unitId, LoadDone done);
    LoadOutcome nextLoadOutcome(AdFormat format);
    ShowOutcome nextShowOutcome(AdFormat format);
    void startShow(FullScreenAd& ad);
    void loadBanner(BannerView& banner);
    void endOpenAd(bool earned);
    void paid(const std::function<void(const AdEarning&)>& handler) const;
    void setAudioFocus(bool held);

    AdNetworkBehaviour behaviour_;
    bool eventsOnMainThread_ = false;
    bool pauseAppWhileFullScreen_ = false;
    bool initialised_ = false;
    int screenWidth_ = 1280;
    int screenHeight_ = 720;
    float dpi_ = 0.f;
    double now_ = 0.0;
    uint64_t seq_ = 0;
    std::vector<Pending> queue_;

    std::shared_ptr<FullScreenAd> open_;  ///< set from the show until the close
    bool openDelivered_ = false;          ///< its opened event has been delivered
    double openedAt_ = 0.0;
    bool closeRequested_ = false;
    std::weak_ptr<BannerView> shownBanner_;
    std::vector<std::weak_ptr<FullScreenAd>> ads_;

    std::function<void(bool)> focusListener_;
    bool focusHeld_ = true;

    std::array<int64_t, 4> opened_{};
    std::array<int64_t, 4> loads_{};
    int64_t bannersLoaded_ = 0;
    OutcomeHooks outcomeHooks_;
};

}  // namespace sp
