/*
 * Drives a scripted ad network with a clock that the tests advance by hand, and checks when its
 * callbacks arrive, what they carry and which ad holds the screen. A load is answered in a later
 * step, into a Loaded record. A show only asks: opening, reward and close follow in later steps,
 * so handlers are set before the step that would fire them. AdScreen sits on the same network and
 * turns presses into banner clicks or a close. The last test needs no ads and checks the press
 * taker of the input alone.
 */
#include "engine/ads_sdk/AdNetwork.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads_sdk/AdScreen.h"
#include "tests/support/TestWorld.h"

namespace sp::test {
namespace {

// What one load answered. The count tells a load still waiting (0) from one that answered with
// neither an ad nor an error (1, both members empty), and it would expose a callback that came
// twice.
struct Loaded {
    std::shared_ptr<FullScreenAd> ad;
    std::optional<AdFault> error;
    int calls = 0;
};

// The callback writes through a reference, so the Loaded must still exist when the network
// answers; the tests step the world before theirs goes out of scope.
AdNetwork::LoadDone into(Loaded& out) {
    return [&out](std::shared_ptr<FullScreenAd> ad, std::optional<AdFault> error) {
        out.ad = std::move(ad);
        out.error = std::move(error);
        ++out.calls;
    };
}

class AdNetworkTest : public ::testing::Test {
protected:
    AdNetworkTest() {
        // The tests wait just short of these times and then just past them: 1.9 and 2.1 seconds
        // around the closable time, 5.9 and 6.1 around the end of an ad. Changing a value here
        // means changing those waits too. The banner has no latency set here, so the banner tests
        // set their own.
        AdNetworkBehaviour& b = network.behaviour();
        b.initSeconds = 0.5;
        b.interstitial.latencySeconds = 1.0;
        b.rewarded.latencySeconds = 1.0;
        b.rewarded.openSeconds = 6.0;
        b.rewarded.closableAfterSeconds = 2.0;
        b.interstitial.openSeconds = 6.0;
        b.interstitial.closableAfterSeconds = 2.0;
        // From here on, stepping or advancing the world is what moves the network's clock and
        // delivers its callbacks.
        tw.addSystem(network);
    }
    // Declared before the world that is given it as a system, so it is destroyed after that world.
    AdNetwork network;
    TestWorld tw;
};

TEST_F(AdNetworkTest, CompletionsArriveBetweenFramesAfterTheirLatencyOnTheUnscaledClock) {
    bool ready = false;
    network.initialise([&] { ready = true; });
    EXPECT_FALSE(ready);  // never from inside the call
    tw.world().setTimeScale(0.f);  // game time stands still; the network's clock does not
    // 0.45 falls short of the 0.5 seconds of initSeconds; the next 0.1 makes 0.55 and passes it.
    tw.advance(0.45);
    EXPECT_FALSE(ready);
    tw.advance(0.1);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(network.initialised());
    Loaded l;
    network.loadInterstitial("unit", network.defaultRequest(), into(l));
    // The same bracket around the latency of 1.0: nothing at 0.95, exactly one answer at 1.05.
    tw.advance(0.95);
    EXPECT_EQ(l.calls, 0);
    tw.advance(0.1);
    ASSERT_EQ(l.calls, 1);
    ASSERT_TRUE(l.ad);
    EXPECT_FALSE(l.error);
    EXPECT_EQ(l.ad->unitId(), "unit");
    EXPECT_EQ(l.ad->format(), AdFormat::Interstitial);
    EXPECT_TRUE(l.ad->canShow());
    EXPECT_EQ(network.loadsStarted(AdFormat::Interstitial), 1);
}

TEST_F(AdNetworkTest, ScriptedLoadOutcomesComeFirstThenTheFillSetting) {
    network.behaviour().rewarded.latencySeconds = 0.0;
    // Each load uses up one entry. The first three loads take these, the fourth finds the script
    // empty and falls back to fill, which is false, hence the closing "No fill.".
    network.behaviour().rewarded.loadScript = {LoadOutcome::Neither, LoadOutcome::Error, LoadOutcome::Fill};
    network.behaviour().rewarded.fill = false;
    std::vector<std::string> got;
    for (int i = 0; i < 4; ++i) {
        // A new record for each load, so a count of 1 speaks for this load alone and no ad or
        // error is left over from the one before.
        Loaded l;
        network.loadRewarded("r", network.defaultRequest(), into(l));
        tw.step();
        ASSERT_EQ(l.calls, 1);
        got.push_back(l.ad ? "ad" : l.error ? "error: " + AdNetwork::errorMessage(*l.error) : "neither");
    }
    EXPECT_EQ(got, (std::vector<std::string>{"neither", "error: Network error.", "ad", "error: No fill."}));
}

TEST_F(AdNetworkTest, ARewardedAdWatchedToTheEndGrantsItsRewardThenCloses) {
    Loaded l;
    network.loadRewarded("r", {}, into(l));
    tw.advance(1.1);
    ASSERT_TRUE(l.ad);
    std::vector<std::string> events;
    l.ad->onOpened = [&] { events.push_back("opened"); };
    l.ad->onImpression = [&] { events.push_back("impression"); };
    l.ad->onPaid = [&](const AdEarning& e) { events.push_back("paid " + e.currencyCode + " " + std::to_string(e.valueMicros)); };
    l.ad->onClosed = [&] { events.push_back("closed"); };
    l.ad->show([&](double amount) { events.push_back("reward " + std::to_string(static_cast<int>(amount))); });
    EXPECT_TRUE(events.empty());
    // The ad is spent as soon as show is called, before it has opened, so it cannot be shown a
    // second time.
    EXPECT_FALSE(l.ad->canShow());
    tw.step();
    EXPECT_EQ(network.opened(AdFormat::Rewarded), 1);
    EXPECT_EQ(network.openAd(), l.ad.get());
    // The step above opened the ad and brought opened, impression and paid. 5.9 seconds is still
    // short of openSeconds (6.0), so the count stays at 3; the next 0.2 passes it and adds the
    // reward and then the close, in that order.
    tw.advance(5.9);
    EXPECT_EQ(events.size(), 3u);
    tw.advance(0.2);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid USD 1500", "reward 10", "closed"}));
    EXPECT_EQ(network.openAd(), nullptr);
}

TEST_F(AdNetworkTest, TheCloseControlWorksOnlyAfterTheClosableTimeAndForfeitsTheReward) {
    Loaded l;
    network.loadRewarded("r", {}, into(l));
    tw.advance(1.1);
    int rewards = 0, closed = 0;
    l.ad->onClosed = [&] { ++closed; };
    l.ad->show([&](double) { ++rewards; });
    EXPECT_FALSE(network.closeOpenAd());  // not opened yet
    tw.step();
    // Counted from the opening step: 1.9 is under the closable time of 2.0, and 0.2 more makes
    // 2.1. A refused close returns false and changes nothing, so the later one still works.
    tw.advance(1.9);
    EXPECT_FALSE(network.openAdClosable());
    EXPECT_FALSE(network.closeOpenAd());
    tw.advance(0.2);
    EXPECT_TRUE(network.openAdClosable());
    EXPECT_TRUE(network.closeOpenAd());
    EXPECT_EQ(closed, 0);  // the close comes between frames
    tw.step();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(rewards, 0);
}

TEST_F(AdNetworkTest, AFullScreenAdHoldsTheAudioFocusWhileItIsOpen) {
    // Both ways an ad ends: closed with the close control, and running to its end.
    for (const bool closeEarly : {true, false}) {
        std::vector<bool> changes;
        // The vector belongs to this pass, so the listener is replaced before the next ad is
        // loaded. The ad of the pass before has closed by then, and nothing reports into a vector
        // that is gone.
        network.setAudioFocusListener([&](bool held) { changes.push_back(held); });
        Loaded l;
        network.loadInterstitial("i", {}, into(l));
        tw.advance(1.1);
        ASSERT_TRUE(l.ad);
        EXPECT_TRUE(network.audioFocusHeld());
        l.ad->show();
        EXPECT_TRUE(changes.empty()) << "not before the ad is on the screen";
        tw.step();
        // The flag speaks for the game, not for the ad: false when an ad opens and takes the
        // focus, true when the ad is gone and the game has it back.
        EXPECT_EQ(changes, (std::vector<bool>{false}));
        EXPECT_FALSE(network.audioFocusHeld());
        if (closeEarly) {
            tw.advance(2.1);
            EXPECT_TRUE(network.closeOpenAd());
            tw.step();
        } else {
            tw.advance(6.1);
        }
        EXPECT_EQ(changes, (std::vector<bool>{false, true}));
        EXPECT_TRUE(network.audioFocusHeld());
    }
    // A show that fails never takes the focus.
    std::vector<bool> changes;
    network.setAudioFocusListener([&](bool held) { changes.push_back(held); });
    network.behaviour().interstitial.showFails = true;
    Loaded l;
    network.loadInterstitial("i", {}, into(l));
    tw.advance(1.1);
    l.ad->show();
    // An ad that can be shown opens within a single step, so a full second without a change means
    // the focus was not taken even briefly.
    tw.advance(1.0);
    EXPECT_TRUE(changes.empty());
}

TEST_F(AdNetworkTest, AViewerWhoDoesNotWatchToTheEndLeavesAsSoonAsItCan) {
    network.behaviour().rewarded.watchedToEnd = false;
    Loaded l;
    network.loadRewarded("r", {}, into(l));
    tw.advance(1.1);
    int rewards = 0, closed = 0;
    l.ad->onClosed = [&] { ++closed; };
    l.ad->show([&](double) { ++rewards; });
    // Nobody calls closeOpenAd here: the ad closes by itself once it is closable at 2.0 seconds,
    // well before the end at 6.0 where the reward would have come.
    tw.advance(2.1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(rewards, 0);
}

TEST_F(AdNetworkTest, ShowFailuresDestroyedAdsAndASecondFullScreenAd) {
    network.behaviour().interstitial.latencySeconds = 0.0;
    // One entry, so only the first show fails; the show of b further down finds the script used up
    // and opens normally.
    network.behaviour().interstitial.showScript = {ShowOutcome::Fails};
    Loaded a, b, c;
    network.loadInterstitial("i", {}, into(a));
    network.loadInterstitial("i", {}, into(b));
    network.loadInterstitial("i", {}, into(c));
    tw.step();
    std::string failure;
    a.ad->onShowFailed = [&](const AdFault& f) { failure = f.message; };
    a.ad->show();
    tw.step();
    EXPECT_EQ(failure, "The ad failed to show.");
    EXPECT_EQ(network.openAd(), nullptr);
    // Two at once: the second cannot be shown while the first is open.
    b.ad->show();
    // The show of b has only been asked for, with no step since, yet it already blocks c, which is
    // loaded and was never shown itself.
    EXPECT_FALSE(c.ad->canShow());
    c.ad->onShowFailed = [&](const AdFault& f) { failure = f.message; };
    c.ad->show();
    tw.step();
    // Until this step the string still held the message from a, so the new text proves that c
    // reported a failure of its own.
    EXPECT_EQ(failure, "Another full-screen ad is already showing.");
    // A destroyed ad reports nothing more, even while open.
    int closed = 0;
    b.ad->onClosed = [&] { ++closed; };
    b.ad->destroy();
    // 7.0 seconds is past the 6.0 at which b would have ended by itself, so a late close would
    // have been counted.
    tw.advance(7.0);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(network.openAd(), nullptr);
}

TEST_F(AdNetworkTest, TheBannerOnScreenIsTheLastLoadedOneUntilItIsDestroyed) {
    network.behaviour().banner.latencySeconds = 0.0;
    network.setScreenSize(1280, 720);
    const BannerSize size = network.anchoredAdaptiveBannerSize(network.screenOrientation(), AdNetwork::kFullWidth);
    EXPECT_EQ(size.width, 1280);
    EXPECT_EQ(size.height, 58);
    EXPECT_EQ(network.screenOrientation(), ScreenOrientation::Landscape);
    auto one = network.createBanner("b", size, BannerAnchor::Bottom);
    auto two = network.createBanner("b", size, BannerAnchor::Bottom);
    int loaded = 0;
    // Only the first banner gets a handler, so this count ends at 1 while the network's own count
    // of loaded banners reaches 2.
    one->onLoaded = [&] { ++loaded; };
    one->load({});
    tw.step();
    EXPECT_EQ(network.shownBanner(), one.get());
    two->load({});
    tw.step();
    EXPECT_EQ(network.shownBanner(), two.get());
    two->destroy();
    // The first banner is still alive and loaded, but it does not come back when the one that
    // replaced it is destroyed.
    EXPECT_EQ(network.shownBanner(), nullptr);
    EXPECT_EQ(network.bannersLoaded(), 2);
    EXPECT_EQ(loaded, 1);
}

TEST_F(AdNetworkTest, TheScreenTakesPressesOnTheBannerAndEveryPressUnderAFullScreenAd) {
    network.behaviour().banner.latencySeconds = 0.0;
    network.behaviour().interstitial.latencySeconds = 0.0;
    AdScreen screen(network);
    screen.setScreenSize({540.f, 960.f});
    EXPECT_FALSE(screen.takePress({270.f, 10.f}));  // no banner yet
    auto banner = network.createBanner("b", network.anchoredAdaptiveBannerSize(network.screenOrientation(), -1),
                                       BannerAnchor::Bottom);
    int clicks = 0;
    banner->onClicked = [&] { ++clicks; };
    banner->load({});
    tw.step();
    // A banner anchored at the bottom starts at y 0, so y grows upwards. With a height of 77, the
    // press at y 30 hits the banner and the one at y 300 is left to the game.
    const ScreenRect r = screen.bannerRect();
    EXPECT_EQ(r.y, 0.f);
    EXPECT_EQ(r.w, 540.f);
    EXPECT_EQ(r.h, 77.f);
    EXPECT_LE(r.h, screen.bannerReserve());
    EXPECT_TRUE(screen.takePress({270.f, 30.f}));
    EXPECT_FALSE(screen.takePress({270.f, 300.f}));
    // Taking the press only queues the click; onClicked runs in the step. One click for two
    // presses shows that the second did not count.
    tw.step();
    EXPECT_EQ(clicks, 1);

    Loaded l;
    network.loadInterstitial("i", {}, into(l));
    tw.step();
    int closed = 0;
    l.ad->onClosed = [&] { ++closed; };
    l.ad->show();
    tw.step();
    EXPECT_TRUE(screen.fullScreenOpen());
    EXPECT_EQ(screen.openFormat(), AdFormat::Interstitial);
    // The same point was left to the game a moment ago; under an open full-screen ad it is taken
    // although it hits no control.
    EXPECT_TRUE(screen.takePress({270.f, 300.f}));
    const ScreenRect close = screen.closeRect();
    // Worked out while the ad cannot be closed yet and used again when it can, so the control must
    // keep its place in between.
    const glm::vec2 onClose{close.x + close.w / 2, close.y + close.h / 2};
    EXPECT_TRUE(screen.takePress(onClose));  // too early: taken, nothing closes
    tw.step();
    EXPECT_EQ(closed, 0);
    tw.advance(2.1);
    EXPECT_TRUE(screen.closable());
    RenderList list;
    screen.draw(list);
    EXPECT_GE(list.ui.size(), 6u);
    EXPECT_TRUE(screen.takePress(onClose));
    tw.step();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(screen.fullScreenOpen());
}

// One screen to lay out: the notch is cut from the top and the bar from the bottom, 0 where there
// is none. For 1080 by 2400 with 110 and 48, the controls must lie between y 48 and y 2290.
struct SafeScreen {
    float width, height, notch, bottomBar;
};

// The close control, the banner and the open ad's texts stay inside the safe area at every phone
// and tablet size, with and without a notch or a gesture bar; a press on the control closes.
TEST_F(AdNetworkTest, EveryAdControlLiesInsideTheSafeArea) {
    network.behaviour().banner.latencySeconds = 0.0;
    network.behaviour().interstitial.latencySeconds = 0.0;
    const SafeScreen screens[] = {{540.f, 960.f, 0.f, 0.f},    {720.f, 1280.f, 0.f, 0.f}, {1080.f, 2400.f, 110.f, 0.f},
                                  {1080.f, 2400.f, 110.f, 48.f}, {2048.f, 1536.f, 0.f, 0.f}, {1280.f, 720.f, 0.f, 0.f}};
    // Loaded once, before any of the sizes is set, and kept for all passes: each new AdScreen has
    // to fit this same banner into its own safe area.
    auto banner = network.createBanner("b", network.anchoredAdaptiveBannerSize(network.screenOrientation(), -1),
                                       BannerAnchor::Bottom);
    banner->load({});
    tw.step();
    for (const SafeScreen& s : screens) {
        SCOPED_TRACE(std::to_string(static_cast<int>(s.width)) + "x" + std::to_string(static_cast<int>(s.height)) +
                     " notch " + std::to_string(static_cast<int>(s.notch)));
        AdScreen screen(network);
        screen.setScreenSize({s.width, s.height});
        screen.setSafeInsets(0.f, 0.f, s.bottomBar, s.notch);
        const ScreenRect b = screen.bannerRect();
        ASSERT_GT(b.h, 0.f);
        EXPECT_GE(b.y, s.bottomBar);
        EXPECT_LE(b.y + b.h, s.height - s.notch);

        Loaded l;
        // Each pass needs a new ad because one that was shown cannot be shown again. It must also
        // be closed by the end of the pass, as the next one would fail to show while it is open.
        network.loadInterstitial("i", {}, into(l));
        tw.step();
        ASSERT_TRUE(l.ad);
        int closed = 0;
        l.ad->onClosed = [&] { ++closed; };
        l.ad->show();
        tw.step();
        ASSERT_TRUE(screen.fullScreenOpen());
        const ScreenRect c = screen.closeRect();
        EXPECT_GE(c.x, 0.f);
        EXPECT_LE(c.x + c.w, s.width);
        EXPECT_GE(c.y, s.bottomBar);
        EXPECT_LE(c.y + c.h, s.height - s.notch) << "the close control reaches into the notch";
        EXPECT_GE(c.h, 40.f);
        tw.advance(2.1);
        EXPECT_TRUE(screen.takePress({c.x + c.w / 2, c.y + c.h / 2}));
        tw.step();
        EXPECT_EQ(closed, 1);
    }
}

TEST(InputPressTaker, APressThatStartsOnTheTakerNeverReachesTheGameButKeysDo) {
    TestWorld tw;
    // Presses below y 50 belong to the taker. It decides by where a press starts, so (10, 20) is
    // taken and (10, 300) is not.
    tw.input().setPressTaker([](glm::vec2 p) { return p.y < 50.f; });
    tw.pointerDown({10.f, 20.f});
    tw.key(Key::M);
    tw.step();
    EXPECT_FALSE(tw.input().pointerDown());
    EXPECT_FALSE(tw.input().pointerHeld());
    EXPECT_TRUE(tw.input().keyDown(Key::M));
    // The taken press leaves the taker's area before it is released. The game still sees neither
    // the release nor the new position, since the whole press stays with the taker that got its
    // start.
    tw.pointerMove({10.f, 300.f});
    tw.pointerUp({10.f, 300.f});
    tw.step();
    EXPECT_FALSE(tw.input().pointerUp());
    EXPECT_NE(tw.input().pointerPosition(), glm::vec2(10.f, 300.f));
    // A press elsewhere is the game's, also when it moves over the taker.
    tw.pointerDown({10.f, 300.f});
    tw.step();
    EXPECT_TRUE(tw.input().pointerDown());
    tw.pointerMove({10.f, 10.f});
    tw.step();
    EXPECT_EQ(tw.input().pointerPosition(), glm::vec2(10.f, 10.f));
    tw.pointerUp({10.f, 10.f});
    tw.step();
    EXPECT_TRUE(tw.input().pointerUp());
    tw.input().setPressTaker(nullptr);
}

}  // namespace
}  // namespace sp::test
