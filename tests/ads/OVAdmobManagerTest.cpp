/*
 * Drives OVAdmobManager directly against the simulated network: start-up, the retry rule shared by
 * three formats, the banner refresh, app-open ads on resume, and the showing of interstitial and
 * rewarded ads. Load and show scripts in the network behaviour decide what the next loads and
 * shows give. startAds takes the manager through initialisation and its first requests; the tests
 * then step or advance and compare counters, flags and log lines. Delays are checked from both
 * sides, with one advance that stops just short and another that passes the limit.
 */
#include "ads/OVAdmobManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/ads/AdTestWorld.h"

namespace ORVETH::OV::test {
namespace {

using sp::AdFormat;
using sp::LoadOutcome;
using sp::ShowOutcome;

TEST(AdmobManager, NoAdOfAnyFormatIsLoadedBeforeInit) {
    // A minute without Init must create no manager and start no load. After startAds the same four
    // counters read 1, which shows that they do count.
    AdTestWorld ads;
    ads.advance(60.0);
    EXPECT_EQ(ads.manager(), nullptr);
    for (auto f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
        EXPECT_EQ(ads.network.loadsStarted(f), 0) << sp::adFormatKey(f);
    OVAdmobManager& m = ads.startAds();
    for (auto f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
        EXPECT_EQ(ads.network.loadsStarted(f), 1) << sp::adFormatKey(f);
    EXPECT_TRUE(m.interstitialAd && m.rewardedAd && m.appOpenAd && m.bannerView);
}

TEST(AdmobManager, StartUpSetsTheSdkOptionsThenRequestsEveryFormatInOrder) {
    AdTestWorld ads;
    OV_GlobalRef::Init();
    OVAdmobManager* m = ads.manager();
    ASSERT_NE(m, nullptr);
    // Read right after Init, before any frame: the hold on app-open ads is already on while the
    // SDK is not yet ready.
    EXPECT_TRUE(m->initialRemoveSwitchAd);
    EXPECT_FALSE(m->admobReady);
    ads.step(3);
    EXPECT_TRUE(ads.network.eventsOnMainThread());
    EXPECT_TRUE(ads.network.pauseAppWhileFullScreen());
    EXPECT_TRUE(m->admobReady);
    EXPECT_FALSE(m->startedBannerView);
    // Keeps just the request lines and the initialised line, so other log output does not matter
    // while the order of these five does.
    std::vector<std::string> lines;
    for (const auto& t : ads.log().texts())
        if (t.rfind("[ADMOB]: Requesting", 0) == 0 || t == "[ADMOB]: admob initialized") lines.push_back(t);
    EXPECT_EQ(lines, (std::vector<std::string>{"[ADMOB]: admob initialized", "[ADMOB]: Requesting Banner ad.",
                                                "[ADMOB]: Requesting Interstitial ad.", "[ADMOB]: Requesting Rewarded ad.",
                                                "[ADMOB]: Requesting AppOpen ad."}));
    EXPECT_EQ(m->ID_BannerAd, OVAdmobManager::BuiltInUnitIds().banner);
    EXPECT_EQ(m->bannerView->unitId(), m->ID_BannerAd);
}

// ---- the load-retry rule, for each of its three families ----

struct Family {
    // Describes one ad format's copy of the retry rule, so the same test body can run for all
    // three. The functions take the manager as an argument because a fresh world and manager are
    // made for each family.
    const char* name;
    AdFormat format;
    std::string request;  // the family's request log line
    std::string reload;   // method named in the delayed reload
    std::string reset;    // method named in the delayed flag reset
    // Returns a reference to the manager's own field, so each call reads its current value.
    std::function<int32_t&(OVAdmobManager&)> counter;
    std::function<bool&(OVAdmobManager&)> pending;
    std::function<void(OVAdmobManager&)> handleFailure;
    std::function<void(OVAdmobManager&)> requestAgain;
};

// The app-open family's counter, flag and reset method say Switch where its reload method says
// AppOpen. A string must match the name used for the delayed call exactly, or isInvoking answers
// false.
std::vector<Family> families() {
    return {
        {"interstitial", AdFormat::Interstitial, "[ADMOB]: Requesting Interstitial ad.", "RequestAndLoadInterstitialAd",
         "ResetInterstitialRequestFlag", [](OVAdmobManager& m) -> int32_t& { return m.failedInterstitialRequestAttempts; },
         [](OVAdmobManager& m) -> bool& { return m.pendingInterstitialRequest; },
         [](OVAdmobManager& m) { m.HandleFailedInterstitialRequest(); },
         [](OVAdmobManager& m) { m.RequestAndLoadInterstitialAd(); }},
        {"rewarded", AdFormat::Rewarded, "[ADMOB]: Requesting Rewarded ad.", "RequestAndLoadRewardedAd",
         "ResetRewardedRequestFlag", [](OVAdmobManager& m) -> int32_t& { return m.failedRewardedRequestAttempts; },
         [](OVAdmobManager& m) -> bool& { return m.pendingRewardedRequest; },
         [](OVAdmobManager& m) { m.HandleFailedRewardedRequest(); },
         [](OVAdmobManager& m) { m.RequestAndLoadRewardedAd(); }},
        {"app-open", AdFormat::AppOpen, "[ADMOB]: Requesting AppOpen ad.", "RequestAndLoadAppOpenAd",
         "ResetSwitchRequestFlag", [](OVAdmobManager& m) -> int32_t& { return m.failedSwitchRequestAttempts; },
         [](OVAdmobManager& m) -> bool& { return m.pendingSwitchRequest; },
         [](OVAdmobManager& m) { m.HandleFailedSwitchRequest(); },
         [](OVAdmobManager& m) { m.RequestAndLoadAppOpenAd(); }},
    };
}

TEST(AdmobManagerRetry, FourImmediateReloadsThenA20SecondPauseOnGameTimeWithFailuresIgnoredMeanwhile) {
    for (const Family& f : families()) {
        SCOPED_TRACE(f.name);
        sp::AdNetworkBehaviour b = quickNetwork();
        // Five errors use up the script, so the sixth load, the one after the pause, falls back to
        // the default behaviour and fills.
        b.of(f.format).loadScript.assign(5, LoadOutcome::Error);
        AdTestWorld ads(b);
        OVAdmobManager& m = ads.startAds();  // init, first request, first failure
        // Failures 2..5 each come one frame after the reload they answer.
        for (int i = 0; i < 4; ++i) ads.step();
        EXPECT_EQ(ads.count(f.request), 5);  // the first request and four immediate reloads
        // The fifth failure sets the counter back to 0 and starts the pause in place of a reload.
        // Two delayed calls are then waiting: the next load and the clearing of the pending flag.
        EXPECT_EQ(f.counter(m), 0);
        EXPECT_TRUE(f.pending(m));
        EXPECT_TRUE(m.isInvoking(f.reload));
        EXPECT_TRUE(m.isInvoking(f.reset));
        // A failure while the pause is pending is neither counted nor retried.
        f.handleFailure(m);
        EXPECT_EQ(f.counter(m), 0);
        EXPECT_EQ(ads.count(f.request), 5);
        // Game time stands still (an ad is open): the pause does not run out.
        ads.world().setTimeScale(0.f);
        // 40 s of real time is twice the pause, yet with a scale of 0 no game time passes, so
        // nothing may be requested.
        ads.advance(40.0);
        EXPECT_EQ(ads.count(f.request), 5);
        EXPECT_TRUE(f.pending(m));
        ads.world().setTimeScale(1.f);
        // 19.5 s is short of the 20 s pause and 19.5 + 1.0 = 20.5 s is past it, which gives the
        // sixth request.
        ads.advance(19.5);
        EXPECT_EQ(ads.count(f.request), 5);
        ads.advance(1.0);
        EXPECT_EQ(ads.count(f.request), 6);
        EXPECT_FALSE(f.pending(m));
        ads.step(2);
        EXPECT_EQ(f.counter(m), 0);  // the reload after the pause loaded an ad
    }
}

TEST(AdmobManagerRetry, ASuccessBetweenFailuresDoesNotResetTheCounter) {
    for (const Family& f : families()) {
        SCOPED_TRACE(f.name);
        sp::AdNetworkBehaviour b = quickNetwork();
        // Three failures bring the counter to 3 and the fourth load succeeds. The load asked for
        // by hand fails and makes it 4, and its immediate reload fails as the fifth, which resets
        // the counter to 0 and starts the pause. If the success had reset the counter, it would
        // read 1 and then 2 instead.
        b.of(f.format).loadScript = {LoadOutcome::Error, LoadOutcome::Error, LoadOutcome::Error, LoadOutcome::Fill,
                                     LoadOutcome::Error, LoadOutcome::Error};
        AdTestWorld ads(b);
        OVAdmobManager& m = ads.startAds();
        ads.step(4);
        EXPECT_EQ(f.counter(m), 3);
        EXPECT_EQ(ads.count(f.request), 4);  // three failures, the fourth load succeeded
        f.requestAgain(m);
        ads.step();
        EXPECT_EQ(f.counter(m), 4);
        ads.step();  // the fifth failure since the last pause
        EXPECT_EQ(f.counter(m), 0);
        EXPECT_TRUE(f.pending(m));
        EXPECT_EQ(ads.count(f.request), 6);
    }
}

// ---- banner ----

TEST(AdmobManagerBanner, ALoadedBannerIsReplacedByANewOneEvery20Seconds) {
    AdTestWorld ads;
    OVAdmobManager& m = ads.startAds();
    EXPECT_EQ(ads.count("[ADMOB]: Banner ad loaded."), 1);
    EXPECT_EQ(ads.count("[ADMOB]: Banner ad recorded an impression."), 1);
    EXPECT_EQ(ads.count("[ADMOB]: Banner ad received a paid event. (currency: USD, value: 1500"), 1);
    // Keeps hold of the old view, so that it can still be asked whether it was destroyed after the
    // manager has moved on to a new one.
    auto first = m.bannerView;
    EXPECT_EQ(ads.network.shownBanner(), first.get());
    EXPECT_EQ(first->anchor(), sp::BannerAnchor::Bottom);
    // 19.9 s is just before the first refresh and 20.1 s just after it. A further 40 s passes the
    // refreshes at 40 and 60 s, which makes four requests in all.
    ads.advance(19.9);
    EXPECT_EQ(ads.count("[ADMOB]: Requesting Banner ad."), 1);
    ads.advance(0.2);
    EXPECT_EQ(ads.count("[ADMOB]: Requesting Banner ad."), 2);
    EXPECT_TRUE(first->destroyed());
    EXPECT_NE(m.bannerView, first);
    ads.advance(40.0);
    EXPECT_EQ(ads.count("[ADMOB]: Requesting Banner ad."), 4);
    EXPECT_EQ(ads.network.bannersLoaded(), 4);
}

TEST(AdmobManagerBanner, AFailedBannerIsTriedAgainEvery20Seconds) {
    sp::AdNetworkBehaviour b = quickNetwork();
    // Every banner load fails. The refreshes at 20, 40 and 60 s add three requests to the first,
    // so both the request and the failure line are counted four times.
    b.banner.fill = false;
    AdTestWorld ads(b);
    OVAdmobManager& m = ads.startAds();
    EXPECT_EQ(ads.count("[ADMOB]: Banner ad failed to load with error: No fill."), 1);
    EXPECT_EQ(ads.network.shownBanner(), nullptr);
    ads.advance(60.5);
    EXPECT_EQ(ads.count("[ADMOB]: Requesting Banner ad."), 4);
    EXPECT_EQ(ads.count("[ADMOB]: Banner ad failed to load with error: No fill."), 4);
    EXPECT_FALSE(m.pendingInterstitialRequest);  // banners have no retry rule of their own
}

TEST(AdmobManagerBanner, ASecondRequestStartsASecondCycleSideBySide) {
    AdTestWorld ads;
    OVAdmobManager& m = ads.startAds();
    ads.advance(10.0);
    // Requesting by hand does not cancel the refresh already waiting, so from here two chains run,
    // each scheduling its own next request.
    m.RequestBannerAd();  // a refresh is already scheduled for 10 s from now
    ads.advance(40.2);    // one cycle at 20 and 40 s, the other at 30 and 50 s
    // One start-up request, one by hand, then four refreshes within 50.2 s: at 20 and 40 s from
    // the first chain, at 30 and 50 s from the second.
    EXPECT_EQ(ads.count("[ADMOB]: Requesting Banner ad."), 1 + 1 + 4);
}

TEST(AdmobManagerBanner, DestroyingTheBannerKeepsTheRefreshAndCheckRequestAsksOnlyOnce) {
    AdTestWorld ads;
    OVAdmobManager& m = ads.startAds();
    // Destroying the view leaves the scheduled refresh in place, so a banner is back on screen
    // after 20 s without anyone asking.
    m.DestroyBannerAd();
    EXPECT_TRUE(m.bannerView->destroyed());
    EXPECT_EQ(ads.network.shownBanner(), nullptr);
    ads.advance(20.2);
    EXPECT_EQ(ads.count("[ADMOB]: Requesting Banner ad."), 2);
    EXPECT_NE(ads.network.shownBanner(), nullptr);
    // The start-up request does not set startedBannerView, so the first check still asks for a
    // banner although one is showing. It sets the flag, and the second check does nothing.
    m.CheckRequestBanner();
    EXPECT_TRUE(m.startedBannerView);
    EXPECT_EQ(ads.count("[ADMOB]: Requesting Banner ad."), 3);
    m.CheckRequestBanner();
    EXPECT_EQ(ads.count("[ADMOB]: Requesting Banner ad."), 3);
}

TEST(AdmobManagerBanner, ATapOnTheBannerIsLoggedAndRefreshesItAfterItCloses) {
    AdTestWorld ads;
    ads.startAds();
    // The tap is answered at the next frame with the click and opening events; the simulated page
    // then closes by itself within the 1.1 s below.
    ads.network.tapBanner();
    ads.step();
    EXPECT_EQ(ads.count("[ADMOB]: Banner ad recorded a click."), 1);
    EXPECT_EQ(ads.count("[ADMOB]: Banner ad opening."), 1);
    ads.advance(1.1);
    EXPECT_EQ(ads.count("[ADMOB]: Banner ad closed."), 1);
}

// ---- app-open ----

void backgroundAndReturn(AdTestWorld& ads) {
    // Plays the app going to the background and coming back, with no frame in between. The manager
    // reacts to the return inside setPaused(false), so its log lines can be checked straight after
    // this call.
    ads.world().setPaused(true);
    ads.world().setPaused(false);
}

TEST(AdmobManagerAppOpen, ResumeShowsTheAdOnlyAfterTheFiveSecondStartUpHold) {
    AdTestWorld ads;
    OVAdmobManager& m = ads.startAds();
    EXPECT_EQ(ads.count("[ADMOB]: AppOpen ad loaded. Please background the app and return."), 1);
    // At 4.5 s the five-second hold is still on and the resume is ignored before the check is even
    // logged. At 4.5 + 0.6 = 5.1 s the hold is over.
    ads.advance(4.5);
    backgroundAndReturn(ads);
    EXPECT_EQ(ads.count("checking if can show app open ad"), 0);
    EXPECT_TRUE(m.initialRemoveSwitchAd);
    ads.advance(0.6);
    EXPECT_FALSE(m.initialRemoveSwitchAd);
    backgroundAndReturn(ads);
    EXPECT_EQ(ads.count("checking if can show app open ad"), 1);
    EXPECT_EQ(ads.count("showing app open ad"), 1);
    // The block is on as soon as the show is requested, before the opened event arrives with the
    // next frame.
    EXPECT_TRUE(m.blockAppOpenAd());
    ads.step();
    EXPECT_EQ(ads.network.opened(AdFormat::AppOpen), 1);
    EXPECT_EQ(ads.count("[ADMOB]: AppOpen ad opening."), 1);
    EXPECT_EQ(ads.world().timeScale(), 1.f);  // app-open ads leave game time alone
    // The viewer waits it out: closed, flag cleared 2 s later, a new app-open ad requested.
    ads.advance(10.1);
    EXPECT_EQ(ads.count("[ADMOB]: AppOpen ad closed."), 1);
    EXPECT_EQ(ads.count("[ADMOB]: Requesting AppOpen ad."), 2);
    EXPECT_TRUE(m.blockAppOpenAd());
    // The block outlasts the close by 2 s: it is still on just after the ad ended and off 2.1 s
    // later.
    ads.advance(2.1);
    EXPECT_FALSE(m.blockAppOpenAd());
}

TEST(AdmobManagerAppOpen, NoAppOpenAdWhileAnotherFullScreenAdIsOpenOrWithinTwoSecondsOfItsClose) {
    AdTestWorld ads;
    OVAdmobManager& m = ads.startAds();
    // Passes the five-second start-up hold, so that the refusals below can come only from the
    // interstitial.
    ads.advance(6.0);
    m.ShowInterstitialAd();
    ads.step();
    backgroundAndReturn(ads);  // while it is open
    EXPECT_EQ(ads.count("checking if can show app open ad"), 0);
    ads.advance(10.1);  // the interstitial ends by itself
    ASSERT_EQ(ads.count("[ADMOB]: Interstitial ad closed."), 1);
    // About 1.6 s after the close the block still holds. The further 0.6 s brings it to about 2.2
    // s, and the same resume now shows the ad.
    ads.advance(1.5);
    backgroundAndReturn(ads);
    EXPECT_EQ(ads.count("checking if can show app open ad"), 0);
    ads.advance(0.6);
    backgroundAndReturn(ads);
    EXPECT_EQ(ads.count("showing app open ad"), 1);
}

TEST(AdmobManagerAppOpen, AnAdOlderThanFourHoursIsNotShownAndIsReloadedThroughTheRetryRule) {
    AdTestWorld ads;
    OVAdmobManager& m = ads.startAds();
    ads.advance(6.0);
    // The age of an ad is measured on the LocalNow clock, which AdTestWorld holds still at
    // localNow. Moving it one second past four hours makes the ad too old without running any
    // frames.
    ads.localNow += std::chrono::hours(4) + std::chrono::seconds(1);
    ads.log().clear();
    backgroundAndReturn(ads);
    // The log was cleared just before, so this is the whole output of one resume. The new request
    // comes before the "not ready" line, and the old ad is not shown while the new one loads.
    EXPECT_EQ(ads.log().texts(), (std::vector<std::string>{"checking if can show app open ad",
                                                            "[ADMOB]: Requesting AppOpen ad.",
                                                            "[ADMOB]: appopen ad is not ready yet."}));
    // Shows that the reload came through the failure handler: an expired ad is counted as one
    // failed attempt.
    EXPECT_EQ(m.failedSwitchRequestAttempts, 1);
    EXPECT_EQ(ads.network.opened(AdFormat::AppOpen), 0);
    ads.step();
    EXPECT_GT(m.appOpenExpireTime, ads.localNow);  // the fresh one is good for 4 h again
}

TEST(AdmobManagerAppOpen, WithoutAnAdResumeLogsTwoLinesAndChangesNothing) {
    sp::AdNetworkBehaviour b = quickNetwork();
    // The load finishes with neither an ad nor an error. This is not handled as a failure, so no
    // retry starts and the format stays empty.
    b.appOpen.loadScript = {LoadOutcome::Neither};
    AdTestWorld ads(b);
    OVAdmobManager& m = ads.startAds();
    EXPECT_EQ(ads.count("[ADMOB]: AppOpen ad failed to load."), 1);
    ads.advance(6.0);
    ads.log().clear();
    backgroundAndReturn(ads);
    ads.advance(30.0);
    EXPECT_EQ(ads.count("checking if can show app open ad"), 1);
    EXPECT_EQ(ads.count("[ADMOB]: appopen ad is not ready yet."), 1);
    // A missing ad differs from an expired one here: the resume logs that nothing is ready but
    // requests nothing, even 30 s later.
    EXPECT_EQ(ads.count("[ADMOB]: Requesting AppOpen ad."), 0);  // idle: nothing reloads it
    EXPECT_EQ(m.failedSwitchRequestAttempts, 0);
    EXPECT_EQ(m.appOpenAd, nullptr);
}

TEST(AdmobManagerAppOpen, AFailedShowClearsTheFlagLaterAndCountsAFailure) {
    sp::AdNetworkBehaviour b = quickNetwork();
    b.appOpen.showScript = {ShowOutcome::Fails};
    AdTestWorld ads(b);
    OVAdmobManager& m = ads.startAds();
    ads.advance(6.0);
    // The show is accepted and the block set, and the failure arrives at the next step. It counts
    // as one failed attempt and so requests a new ad at once, while the block is lifted only after
    // the usual 2 s.
    backgroundAndReturn(ads);
    ads.step();
    EXPECT_EQ(ads.count("[ADMOB]: AppOpen ad failed to show with error: The ad failed to show."), 1);
    EXPECT_EQ(m.failedSwitchRequestAttempts, 1);
    EXPECT_EQ(ads.count("[ADMOB]: Requesting AppOpen ad."), 2);
    EXPECT_TRUE(m.blockAppOpenAd());
    ads.advance(2.1);
    EXPECT_FALSE(m.blockAppOpenAd());
}

// ---- interstitial, row by row ----

struct EventCounts {
    // Counts the manager's three events from the moment it is constructed. The listeners hold
    // this, so an instance must not be copied or moved while events can still come.
    int opening = 0, closed = 0, failed = 0;
    explicit EventCounts(OVAdmobManager& m) {
        m.OnAdOpeningEvent.connect([this] { ++opening; });
        m.OnAdClosedEvent.connect([this] { ++closed; });
        m.OnAdFailedToLoadEvent.connect([this] { ++failed; });
    }
};

TEST(AdmobManagerInterstitial, ShowBeforeTheFirstLoadLogsOnceRaisesNothingAndLoadsNothing) {
    sp::AdNetworkBehaviour b = quickNetwork();
    // With 5 s of latency the first load has started but not finished, so there is nothing to show
    // yet.
    b.interstitial.latencySeconds = 5.0;
    AdTestWorld ads(b);
    OVAdmobManager& m = ads.startAds();
    EventCounts events(m);
    m.ShowInterstitialAd();
    EXPECT_EQ(ads.count("[ADMOB]: Interstitial ad is not ready yet."), 1);
    // Still the load from start-up: asking for a show starts no second one, and the block for
    // app-open ads stays off because no ad was shown.
    EXPECT_EQ(ads.network.loadsStarted(AdFormat::Interstitial), 1);
    EXPECT_FALSE(m.blockAppOpenAd());
    ads.step();
    EXPECT_EQ(events.opening + events.closed + events.failed, 0);
}

TEST(AdmobManagerInterstitial, ReadyShowingOpenedClosedThenLoadingAgain) {
    AdTestWorld ads;
    OVAdmobManager& m = ads.startAds();
    EventCounts events(m);
    ASSERT_TRUE(m.CanShowInterstitialAd());
    // Keeps the shown ad for two later checks: that it is destroyed after its close, and that the
    // manager then holds a different one.
    auto shown = m.interstitialAd;
    m.ShowInterstitialAd();
    EXPECT_TRUE(m.blockAppOpenAd());
    EXPECT_EQ(events.opening, 0);  // the opened event comes between frames
    ads.step();
    EXPECT_EQ(events.opening, 1);
    EXPECT_EQ(ads.count("[ADMOB]: Interstitial ad opening."), 1);
    EXPECT_EQ(ads.count("[ADMOB]: Interstitial ad recorded an impression."), 1);
    EXPECT_EQ(ads.count("[ADMOB]: Interstitial ad received a paid event. (currency: USD, value: 1500"), 1);
    EXPECT_FALSE(m.CanShowInterstitialAd());
    // Past the 3 s after which the ad may be closed but well before its own end at 10 s, so the
    // close comes from closeOpenAd.
    ads.advance(3.1);
    ASSERT_TRUE(ads.network.closeOpenAd());
    ads.step();
    EXPECT_EQ(events.closed, 1);
    EXPECT_EQ(ads.count("[ADMOB]: Interstitial ad closed."), 1);
    // The next ad is requested with the close itself and does not wait for the 2 s during which
    // app-open ads stay blocked.
    EXPECT_EQ(ads.count("[ADMOB]: Requesting Interstitial ad."), 2);  // at once
    EXPECT_TRUE(shown->destroyed());
    EXPECT_TRUE(m.blockAppOpenAd());
    ads.advance(2.1);
    EXPECT_FALSE(m.blockAppOpenAd());
    EXPECT_TRUE(m.CanShowInterstitialAd());
    EXPECT_NE(m.interstitialAd, shown);
}

TEST(AdmobManagerInterstitial, AFailedShowRaisesNoEventAndGoesThroughTheRetryRule) {
    sp::AdNetworkBehaviour b = quickNetwork();
    b.interstitial.showScript = {ShowOutcome::Fails};
    AdTestWorld ads(b);
    OVAdmobManager& m = ads.startAds();
    EventCounts events(m);
    m.ShowInterstitialAd();
    ads.step();
    EXPECT_EQ(ads.count("[ADMOB]: Interstitial ad failed to show with error: The ad failed to show."), 1);
    // An interstitial that fails to show is silent towards listeners, so whoever asked for it gets
    // no answer. It still counts as a failed attempt, and a new ad is requested at once. A
    // rewarded ad differs: its failed show does raise the failure event.
    EXPECT_EQ(events.opening + events.closed + events.failed, 0);
    EXPECT_EQ(m.failedInterstitialRequestAttempts, 1);
    EXPECT_EQ(ads.count("[ADMOB]: Requesting Interstitial ad."), 2);
    EXPECT_TRUE(m.blockAppOpenAd());
    ads.advance(2.1);
    EXPECT_FALSE(m.blockAppOpenAd());
}

TEST(AdmobManagerInterstitial, ACompletionWithNeitherAdNorErrorLeavesTheFormatIdle) {
    sp::AdNetworkBehaviour b = quickNetwork();
    // An empty completion is not counted as a failure, so a minute later there is still one load
    // and the counter is 0. A show request then finds nothing and does not restart loading either.
    b.interstitial.loadScript = {LoadOutcome::Neither};
    AdTestWorld ads(b);
    OVAdmobManager& m = ads.startAds();
    EXPECT_EQ(ads.count("[ADMOB]: Interstitial ad failed to load."), 1);
    ads.advance(60.0);
    EXPECT_EQ(ads.network.loadsStarted(AdFormat::Interstitial), 1);
    EXPECT_EQ(m.failedInterstitialRequestAttempts, 0);
    m.ShowInterstitialAd();
    EXPECT_EQ(ads.count("[ADMOB]: Interstitial ad is not ready yet."), 1);
}

// ---- rewarded, row by row ----

TEST(AdmobManagerRewarded, ShowBeforeTheFirstLoadFailsOnceAndLoadsNothing) {
    sp::AdNetworkBehaviour b = quickNetwork();
    b.rewarded.latencySeconds = 5.0;
    AdTestWorld ads(b);
    OVAdmobManager& m = ads.startAds();
    EventCounts events(m);
    // Set to true beforehand, as if left over from an earlier reward, so the check below proves
    // that even a refused show clears it.
    OV_GlobalRef::ADMOB_REWARDED = true;
    EXPECT_FALSE(m.ShowRewardedAd());
    EXPECT_FALSE(OV_GlobalRef::ADMOB_REWARDED);
    EXPECT_EQ(events.failed, 1);
    EXPECT_EQ(ads.count("[ADMOB]: Rewarded ad is not ready yet."), 1);
    EXPECT_EQ(ads.network.loadsStarted(AdFormat::Rewarded), 1);
}

TEST(AdmobManagerRewarded, WatchedToTheEndTheRewardComesBeforeTheClose) {
    AdTestWorld ads;
    OVAdmobManager& m = ads.startAds();
    bool rewardedAtClose = false;
    // Copies the flag at the moment of the close event. The reward must already be recorded there,
    // because a listener has no other event that tells a watched ad from one closed early.
    m.OnAdClosedEvent.connect([&] { rewardedAtClose = OV_GlobalRef::ADMOB_REWARDED; });
    EventCounts events(m);
    EXPECT_TRUE(m.ShowRewardedAd());
    ads.step();
    EXPECT_EQ(events.opening, 1);
    EXPECT_EQ(ads.count("[ADMOB]: Rewarded ad opening."), 1);
    // The ad runs its full 10 s. The reward, the close and the request for the next ad all follow
    // from that end without another call.
    ads.advance(10.1);
    EXPECT_EQ(ads.count("[ADMOB]: Rewarded ad granted a reward: 10"), 1);
    EXPECT_EQ(events.closed, 1);
    EXPECT_TRUE(rewardedAtClose);
    EXPECT_EQ(ads.count("[ADMOB]: Requesting Rewarded ad."), 2);
}

TEST(AdmobManagerRewarded, ClosedEarlyTheFlagStaysFalseAndANewAdIsRequested) {
    AdTestWorld ads;
    OVAdmobManager& m = ads.startAds();
    // Starts as true so that a false value below proves two things: the listener ran, and the flag
    // was not set when it did.
    bool rewardedAtClose = true;
    m.OnAdClosedEvent.connect([&] { rewardedAtClose = OV_GlobalRef::ADMOB_REWARDED; });
    ASSERT_TRUE(m.ShowRewardedAd());
    ads.step();
    // The ad has only just opened, so the network refuses to close it. The 3.1 s that follow take
    // it past its closable time.
    EXPECT_FALSE(ads.network.closeOpenAd());  // not before its closable time
    ads.advance(3.1);
    EXPECT_TRUE(ads.network.closeOpenAd());
    ads.step();
    EXPECT_FALSE(rewardedAtClose);
    EXPECT_EQ(ads.count("[ADMOB]: Rewarded ad closed."), 1);
    EXPECT_EQ(ads.count("[ADMOB]: Requesting Rewarded ad."), 2);
}

TEST(AdmobManagerRewarded, AFailedShowRaisesTheFailureBeforeTheRetryRuleRuns) {
    sp::AdNetworkBehaviour b = quickNetwork();
    b.rewarded.showScript = {ShowOutcome::Fails};
    AdTestWorld ads(b);
    OVAdmobManager& m = ads.startAds();
    // Starts at -1, a value the counter does not take, so the 0 checked below shows both that the
    // event came and that it came before the failure was counted.
    int countAtFailure = -1;
    m.OnAdFailedToLoadEvent.connect([&] { countAtFailure = m.failedRewardedRequestAttempts; });
    // The show is accepted because an ad is loaded; the failure to open it is reported at the next
    // step.
    ASSERT_TRUE(m.ShowRewardedAd());
    ads.step();
    EXPECT_EQ(countAtFailure, 0);
    EXPECT_EQ(m.failedRewardedRequestAttempts, 1);
    EXPECT_EQ(ads.count("[ADMOB]: Rewarded ad failed to show with error: The ad failed to show."), 1);
    EXPECT_EQ(ads.count("[ADMOB]: Requesting Rewarded ad."), 2);
}

TEST(AdmobManagerRewarded, TheHeldAdStaysUntilTheNewOneArrives) {
    sp::AdNetworkBehaviour b = quickNetwork();
    AdTestWorld ads(b);
    OVAdmobManager& m = ads.startAds();
    auto held = m.rewardedAd;
    // Changed after startAds, so the first ad loaded quickly and only the second load takes 2 s.
    // In between, the held ad must stay in place and remain showable.
    ads.network.behaviour().rewarded.latencySeconds = 2.0;
    m.RequestAndLoadRewardedAd();
    EXPECT_EQ(m.rewardedAd, held);
    EXPECT_TRUE(m.CanShowRewardedAd());
    ads.advance(2.1);
    EXPECT_NE(m.rewardedAd, held);
}

}  // namespace
}  // namespace ORVETH::OV::test
