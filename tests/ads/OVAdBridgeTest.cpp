/*
 * Exercises the two layers above the ad manager: the OV_AdPlay facade, which forwards calls to the
 * manager and its events to listeners, and the OVAdBridge, which paces interstitials, freezes game
 * time and settles rewarded requests. A test makes a request, moves the AdTestWorld on by frames
 * or seconds, then reads counters, the time scale and the log. The simulated network delivers
 * opened, closed and failed-to-show events between frames, so a step is needed before their effect
 * can be seen. Tests that need a manager call startAds or Init first; those that skip it check the
 * behaviour without one.
 */
#include "ads/OVAdBridge.h"

#include <gtest/gtest.h>

#include "tests/ads/AdTestWorld.h"

namespace ORVETH::OV::test {
namespace {

using sp::AdFormat;
using sp::ShowOutcome;

// The first AdBridge in the text is the name of the scene object that AdTestWorld::scene()
// creates, so renaming that object changes the logged line and breaks the counts below.
const char* kCooldown = "[ADMOB]:[AdBridge (ORVETH.OV.OVAdBridge)]: ad_interval cooldown";

// ---- facade ----

TEST(AdFacade, OneManagerHoweverOftenItIsLoadedWithOneListenerPerEvent) {
    // Loads the manager three ways: Init, Init again, and a direct LoadAdmobManager. The listener
    // counts must stay at 1, since a second set of listeners would forward one ad event twice.
    AdTestWorld ads;
    OV_GlobalRef::Init();
    OVAdmobManager* m = ads.manager();
    OV_GlobalRef::Init();
    OV_AdPlay::instance->LoadAdmobManager();
    EXPECT_EQ(ads.manager(), m);
    EXPECT_EQ(ads.count("mapping admob event triggers to ima event triggers"), 1);
    EXPECT_EQ(m->OnAdOpeningEvent.size(), 1u);
    EXPECT_EQ(m->OnAdClosedEvent.size(), 1u);
    EXPECT_EQ(m->OnAdFailedToLoadEvent.size(), 1u);
    // Walks the object's components because AdmobManager() returns a single pointer and would not
    // reveal a second manager attached beside it.
    int managers = 0;
    for (const auto& c : OV_AdPlay::instance->object().components())
        if (dynamic_cast<OVAdmobManager*>(c.get())) ++managers;
    EXPECT_EQ(managers, 1);
    EXPECT_EQ(ads.count("ov_adplay in AdPlay"), 1);
}

TEST(AdFacade, ASecondFacadeRemovesItsOwnObjectAndTheFirstKeepsItsManager) {
    // The copy is told apart by its object name. It is looked for after one step, and the first
    // facade must still be the instance with the same manager.
    AdTestWorld ads;
    OV_AdPlay* first = OV_AdPlay::instance;
    OVAdmobManager& m = ads.startAds();
    ads.world().createObject("Copy").addComponent<OV_AdPlay>();
    ads.step();
    EXPECT_EQ(OV_AdPlay::instance, first);
    EXPECT_EQ(ads.world().findObject("Copy"), nullptr);
    EXPECT_EQ(first->AdmobManager(), &m);
}

TEST(AdFacade, EventsAreForwardedAndLoadingAndSkipNeverFire) {
    // Counts the facade's five signals through four cases in turn: an interstitial that opens, one
    // that fails to show, a rewarded ad that opens, and a rewarded request with nothing loaded.
    AdTestWorld ads;
    int loading = 0, skip = 0, start = 0, complete = 0, failed = 0;
    OV_AdPlay::OnAdLoading.connect([&] { ++loading; });
    OV_AdPlay::OnAdSkip.connect([&] { ++skip; });
    OV_AdPlay::OnAdStart.connect([&] { ++start; });
    OV_AdPlay::OnAdComplete.connect([&] { ++complete; });
    OV_AdPlay::OnAdFailedToLoad.connect([&] { ++failed; });
    // The first interstitial show takes Opens and the second takes Fails, which is why start and
    // complete stay at 1 after the second request.
    ads.network.behaviour().interstitial.showScript = {ShowOutcome::Opens, ShowOutcome::Fails};
    OVAdmobManager& m = ads.startAds();
    OV_AdPlay& facade = *OV_AdPlay::instance;

    facade.LoadAdmobInterstitial();
    ads.step();
    EXPECT_EQ(start, 1);
    EXPECT_TRUE(facade.isAdPlaying);
    // quickNetwork keeps an ad open for 10 s, so 10.1 s is enough for it to end by itself.
    ads.advance(10.1);
    EXPECT_EQ(complete, 1);
    EXPECT_FALSE(facade.isAdPlaying);
    // An interstitial that fails to show raises neither.
    ads.step();
    facade.LoadAdmobInterstitial();
    ads.step();
    EXPECT_EQ(start, 1);
    EXPECT_EQ(complete, 1);
    // A rewarded ad shown, and one that is not ready.
    facade.LoadAdmobRewarded();
    ads.advance(10.2);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(complete, 2);
    // Dropping the held ad makes the next request find nothing to show. The failure is raised
    // inside the call, so no step follows.
    m.rewardedAd.reset();
    facade.LoadAdmobRewarded();
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(facade.isAdPlaying);
    // Both signals were connected from the start, so zero means that none of the four cases raised
    // them.
    EXPECT_EQ(loading, 0);
    EXPECT_EQ(skip, 0);
}

TEST(AdFacade, WithoutAManagerOperationsDoNothingAndTestsAnswerFalse) {
    // Neither Init nor startAds is called, so the facade has no manager. The two log lines are
    // expected once although two questions are asked: the rewarded test writes them, the
    // interstitial one does not.
    AdTestWorld ads;
    OV_AdPlay& facade = *OV_AdPlay::instance;
    facade.LoadAdmobBanner();
    facade.DestroyAdmobBanner();
    facade.LoadAdmobInterstitial();
    facade.LoadAdmobRewarded();
    facade.LoadAdmobAppOpen();
    facade.CheckLoadBanner();
    EXPECT_FALSE(facade.CanShowAdmobInterstitial());
    EXPECT_FALSE(facade.CanShowAdmobRewarded());
    EXPECT_EQ(ads.count("is admob manager null: True"), 1);
    EXPECT_EQ(ads.count("can show rewarded ads from admob: False"), 1);
    EXPECT_EQ(ads.network.loadsStarted(AdFormat::Banner), 0);
}

TEST(AdFacade, BannerOperationsWaitForTheSdkAndCanShowReportsTheManagersAnswer) {
    sp::AdNetworkBehaviour b = quickNetwork();
    // With a start-up of one second startAds cannot be used, because it expects the SDK to be
    // ready after three frames.
    b.initSeconds = 1.0;
    b.rewarded.fill = false;
    AdTestWorld ads(b);
    OV_GlobalRef::Init();
    ads.step();
    OV_AdPlay& facade = *OV_AdPlay::instance;
    facade.LoadAdmobBanner();  // the SDK has not finished initialising
    EXPECT_EQ(ads.network.loadsStarted(AdFormat::Banner), 0);
    ads.advance(1.1);
    // This single load is the manager's own first request after start-up. Had the early
    // LoadAdmobBanner call been queued, the count would be 2.
    EXPECT_EQ(ads.network.loadsStarted(AdFormat::Banner), 1);
    facade.LoadAdmobBanner();
    EXPECT_EQ(ads.network.loadsStarted(AdFormat::Banner), 2);
    facade.DestroyAdmobBanner();
    EXPECT_TRUE(ads.manager()->bannerView->destroyed());
    EXPECT_FALSE(facade.CanShowAdmobRewarded());
    EXPECT_EQ(ads.count("is admob manager null: False"), 1);
    EXPECT_EQ(ads.count("can show rewarded ads from admob: False"), 1);
    EXPECT_TRUE(facade.CanShowAdmobInterstitial());
    facade.CheckLoadBanner();
    // The first CheckLoadBanner requests a banner and the second does not. Little more than a
    // second has passed, so the 20-second refresh adds nothing to these counts.
    EXPECT_EQ(ads.network.loadsStarted(AdFormat::Banner), 3);
    facade.CheckLoadBanner();
    EXPECT_EQ(ads.network.loadsStarted(AdFormat::Banner), 3);
}

// ---- bridge ----

TEST(AdBridge, GameTimeStandsStillExactlyWhileAnInterstitialIsOpenAndIsOneAfter) {
    AdTestWorld ads;
    ads.startAds();
    // A value other than 1 shows what closing does: the scale ends at 1, so it is set and not
    // restored to 0.5.
    ads.world().setTimeScale(0.5f);  // the game had set another value
    OVAdBridge::instance->LoadAdNormal(0.f);
    EXPECT_EQ(ads.world().timeScale(), 0.5f);  // opened comes between frames
    ads.step();
    EXPECT_EQ(ads.world().timeScale(), 0.f);
    const double frozenAt = ads.world().time().time;
    // advance counts real seconds, so the ad runs on while game time stands still. 5.0 + 5.1 =
    // 10.1 s takes it past its 10 s.
    ads.advance(5.0);
    EXPECT_EQ(ads.world().time().time, frozenAt);
    ads.advance(5.1);
    EXPECT_EQ(ads.world().timeScale(), 1.f);
    EXPECT_GT(ads.world().time().time, frozenAt);
}

TEST(AdBridge, AFailedInterstitialShowLeavesTheTimeScaleAlone) {
    sp::AdNetworkBehaviour b = quickNetwork();
    // The ad is loaded, but its show fails, so no opened event comes and nothing touches the
    // scale. Had the close handling run, it would read 1.
    b.interstitial.showScript = {ShowOutcome::Fails};
    AdTestWorld ads(b);
    ads.startAds();
    ads.world().setTimeScale(0.5f);
    OVAdBridge::instance->LoadAdNormal(0.f);
    ads.step(2);
    EXPECT_EQ(ads.world().timeScale(), 0.5f);
}

TEST(AdBridge, ADelayedRequestIsShownOneSecondOfGameTimeLaterWithoutASecondTest) {
    AdTestWorld ads;
    ads.startAds();
    // With "1" the first request is refused and the second passes, after which the index reads 1.
    // The delayed show must not go through that test again, or the index would move.
    ASSERT_TRUE(OV_GlobalRef::InitAdInterval(std::string("1")));
    OVAdBridge::instance->LoadAdNormal(1.f);  // refused: the first of the cycle
    EXPECT_EQ(ads.count(kCooldown), 1);
    EXPECT_FALSE(OVAdBridge::instance->isInvoking("LoadAdNormalDelayed"));
    OVAdBridge::instance->LoadAdNormal(1.f);  // allowed
    EXPECT_TRUE(OVAdBridge::instance->isInvoking("LoadAdNormalDelayed"));
    EXPECT_EQ(OV_GlobalRef::current_interval_index, 1);
    ads.advance(0.9);
    EXPECT_EQ(ads.network.opened(AdFormat::Interstitial), 0);
    // 0.9 + 0.2 = 1.1 s passes the one-second delay. The show is then requested, and the extra
    // step below lets the opened event arrive.
    ads.advance(0.2);
    EXPECT_EQ(OV_GlobalRef::current_interval_index, 1);  // the delayed show took no test
    ads.step();
    EXPECT_EQ(ads.network.opened(AdFormat::Interstitial), 1);
}

TEST(AdBridge, ADelayedRequestWithNoInterstitialReadyOnlyLogs) {
    sp::AdNetworkBehaviour b = quickNetwork();
    // No interval text is set here, so the first request passes and the delay runs out with no ad
    // loaded. The scale must stay at 1, as no ad opened to freeze it.
    b.interstitial.fill = false;
    AdTestWorld ads(b);
    ads.startAds();
    OVAdBridge::instance->LoadAdNormal(1.f);
    ads.advance(1.1);
    EXPECT_EQ(ads.count("[ADMOB]: Interstitial ad is not ready yet."), 1);
    EXPECT_EQ(ads.world().timeScale(), 1.f);
}

TEST(AdBridge, WithoutAManagerRequestsShowNothingButAreCounted) {
    AdTestWorld ads;
    // With "2" two requests are refused and the third passes, leaving the index at 2. The interval
    // is thus counted even when there is no manager to show anything.
    ASSERT_TRUE(OV_GlobalRef::InitAdInterval(std::string("2")));
    OVAdBridge::instance->LoadAdNormal(0.f);
    OVAdBridge::instance->LoadAdNormal(0.f);
    OVAdBridge::instance->LoadAdNormal(1.f);
    EXPECT_EQ(ads.count(kCooldown), 2);
    EXPECT_EQ(OV_GlobalRef::current_interval_index, 2);
    // Lets the delay of the third request run out, so its delayed show also meets the missing
    // manager.
    ads.advance(2.0);
    EXPECT_EQ(ads.network.loadsStarted(AdFormat::Interstitial), 0);
}

TEST(AdBridge, RewardedWatchedToTheEndRunsTheCompletionOnceBeforeTimeResumes) {
    AdTestWorld ads;
    ads.startAds();
    int completed = 0, failed = 0;
    float scaleAtCompletion = -1.f;
    OVAdBridge& bridge = *OVAdBridge::instance;
    // Records the scale from inside the callback. It must still be 0 there, which proves that the
    // reward is paid before the bridge lets time run again.
    bridge.LoadAdRewarded([&] { ++completed; scaleAtCompletion = ads.world().timeScale(); }, [&] { ++failed; });
    EXPECT_TRUE(bridge.loadingrewardad);
    ads.step();
    EXPECT_EQ(ads.world().timeScale(), 0.f);
    // A second request while the first is showing changes nothing.
    int secondCompleted = 0;
    // loadingrewardad is still true, so this request is dropped: its callback does not replace the
    // first one and no second ad opens.
    bridge.LoadAdRewarded([&] { ++secondCompleted; }, nullptr);
    ads.advance(10.1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(secondCompleted, 0);
    EXPECT_EQ(scaleAtCompletion, 0.f);
    EXPECT_EQ(ads.world().timeScale(), 1.f);
    EXPECT_EQ(ads.count("admob ad rewarded: True"), 1);
    EXPECT_FALSE(bridge.loadingrewardad);
    // The stored callback is cleared after use, so a later ad cannot pay this reward again.
    EXPECT_FALSE(bridge.rewardCompleteAction);
    EXPECT_EQ(ads.network.opened(AdFormat::Rewarded), 1);
}

TEST(AdBridge, RewardedClosedEarlyRunsNeitherCallbackAndShowsNoMessage) {
    AdTestWorld ads;
    ads.startAds();
    int completed = 0, failed = 0;
    OVAdBridge& bridge = *OVAdBridge::instance;
    bridge.LoadAdRewarded([&] { ++completed; }, [&] { ++failed; });
    // An ad can be closed after 3 s and ends by itself at 10 s, so 3.1 s leaves it open but
    // closable. Closing it early is neither a completion nor a failure, so both counters must stay
    // at 0.
    ads.advance(3.1);
    ASSERT_TRUE(ads.network.closeOpenAd());
    ads.step();
    EXPECT_EQ(ads.count("admob ad rewarded: False"), 1);
    EXPECT_EQ(completed + failed, 0);
    EXPECT_FALSE(ads.message()->activeSelf());
    EXPECT_EQ(ads.world().timeScale(), 1.f);
    EXPECT_FALSE(bridge.loadingrewardad);
}

TEST(AdBridge, RewardedNotReadyEndsAtOnceWithTheFailureCallbackOrTheMessage) {
    sp::AdNetworkBehaviour b = quickNetwork();
    b.rewarded.fill = false;
    AdTestWorld ads(b);
    ads.startAds();
    OVAdBridge& bridge = *OVAdBridge::instance;
    int completed = 0, failed = 0;
    // Nothing is loaded, so the failure callback runs before LoadAdRewarded returns. The checks
    // need no step, and the cleared flag lets the next request in.
    bridge.LoadAdRewarded([&] { ++completed; }, [&] { ++failed; });
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(ads.message()->activeSelf());
    EXPECT_FALSE(bridge.loadingrewardad);
    // No failure callback: the message, then a new request is accepted at once.
    ads.world().setTimeScale(0.5f);
    bridge.LoadAdRewarded([&] { ++completed; }, nullptr);
    EXPECT_TRUE(ads.message()->activeSelf());
    // The failure path sets the scale to 1 although no ad had opened, unlike a failed
    // interstitial, which leaves it alone.
    EXPECT_EQ(ads.world().timeScale(), 1.f);
    EXPECT_FALSE(bridge.loadingrewardad);
    bridge.LoadAdRewarded(nullptr, [&] { ++failed; });
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(completed, 0);
    // The message hides itself after 2 s.
    ads.advance(1.9);
    EXPECT_TRUE(ads.message()->activeSelf());
    ads.advance(0.2);
    EXPECT_FALSE(ads.message()->activeSelf());
}

TEST(AdBridge, RewardedFailingToShowTakesTheFailurePath) {
    sp::AdNetworkBehaviour b = quickNetwork();
    // The ad is loaded, so the request is accepted and the flag stays true until the failure
    // arrives with the next frame. An ad that is not ready clears it within the call instead.
    b.rewarded.showScript = {ShowOutcome::Fails};
    AdTestWorld ads(b);
    ads.startAds();
    OVAdBridge& bridge = *OVAdBridge::instance;
    bridge.LoadAdRewarded([] {}, nullptr);
    EXPECT_TRUE(bridge.loadingrewardad);
    ads.step();
    EXPECT_TRUE(ads.message()->activeSelf());
    EXPECT_FALSE(bridge.loadingrewardad);
}

TEST(AdBridge, ARewardedRequestBeforeTheManagerExistsEndsLikeOneThatIsNotReady) {
    AdTestWorld ads;
    // Without startAds there is no manager at all. The bridge must still finish the request, since
    // a flag left true would block the rewarded requests that follow.
    OVAdBridge& bridge = *OVAdBridge::instance;
    int failed = 0;
    bridge.LoadAdRewarded([] {}, [&] { ++failed; });
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(bridge.loadingrewardad);
    bridge.LoadAdRewarded([] {}, nullptr);
    EXPECT_TRUE(ads.message()->activeSelf());
    EXPECT_FALSE(bridge.loadingrewardad);
}

TEST(AdBridge, ASecondBridgeRemovesItselfAndListenersFollowEnabling) {
    AdTestWorld ads;
    OVAdBridge* first = OVAdBridge::instance;
    ads.world().createObject("Copy").addComponent<OVAdBridge>();
    ads.step();
    EXPECT_EQ(OVAdBridge::instance, first);
    EXPECT_EQ(ads.world().findObject("Copy"), nullptr);
    // Compared with its own earlier value and not with a fixed number, because OnAdStart is static
    // and may have other listeners. Disabling must remove exactly one and enabling must put
    // exactly one back.
    const size_t withBridge = OV_AdPlay::OnAdStart.size();
    first->setEnabled(false);
    EXPECT_EQ(OV_AdPlay::OnAdStart.size(), withBridge - 1);
    first->setEnabled(true);
    EXPECT_EQ(OV_AdPlay::OnAdStart.size(), withBridge);
}

// ---- scene reload ----

TEST(AdLayer, EverythingSurvivesASceneReload) {
    AdTestWorld ads;
    OVAdmobManager& m = ads.startAds();
    // One refused test with "3" leaves the index at 2. That value, unlike a fresh one, shows after
    // the reload whether the state was kept.
    ASSERT_TRUE(OV_GlobalRef::InitAdInterval(std::string("3")));
    EXPECT_FALSE(OV_GlobalRef::AD_INTERVAL_COMPLETE());
    OV_AdPlay* facade = OV_AdPlay::instance;
    OVAdBridge* bridge = OVAdBridge::instance;
    auto interstitial = m.interstitialAd;
    auto rewarded = m.rewardedAd;
    sp::SceneObject* oldMessage = bridge->displaymessage.get();
    // The reload is only requested here and happens during the frames that follow. It runs scene()
    // again, so a second facade and a second bridge appear and must remove themselves.
    ads.world().requestReload();
    ads.step(2);
    EXPECT_EQ(OV_AdPlay::instance, facade);
    EXPECT_EQ(OVAdBridge::instance, bridge);
    EXPECT_EQ(ads.manager(), &m);
    EXPECT_EQ(m.interstitialAd, interstitial);
    EXPECT_EQ(m.rewardedAd, rewarded);
    EXPECT_EQ(OV_GlobalRef::current_interval_index, 2);
    EXPECT_EQ(ads.world().findAll<OV_AdPlay>().size(), 1u);
    EXPECT_EQ(ads.world().findAll<OVAdBridge>().size(), 1u);
    // Still the one load from start-up: a reload must not make the manager request its ads again.
    EXPECT_EQ(ads.network.loadsStarted(AdFormat::Interstitial), 1);
    // The surviving bridge points at the reloaded scene's message panel.
    ASSERT_NE(bridge->displaymessage.get(), nullptr);
    // The reloaded scene has a new panel, and scene() hands it to the surviving bridge through
    // OVAdBridge::instance. The old pointer is only compared, as its object may be gone.
    EXPECT_NE(bridge->displaymessage.get(), oldMessage);
    // Game time still freezes for an ad after the reload.
    ASSERT_TRUE(OV_GlobalRef::InitAdInterval(std::string("0")));
    // With "0" the first request passes, so one call is enough to open an ad.
    bridge->LoadAdNormal(0.f);
    ads.step();
    EXPECT_EQ(ads.world().timeScale(), 0.f);
}

}  // namespace
}  // namespace ORVETH::OV::test
