// Ad placements on the shipped restaurant: the HUD's reload and reward-cash buttons pressed
// through the input path, the area buy point, the waiter station, the finish zone.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ads/MyAdManager.h"
#include "app/GameSession.h"
#include "engine/ads_sdk/AdNetwork.h"
#include "engine/ads_sdk/AdScreen.h"
#include "engine/physics/BoxCollider.h"
#include "engine/prefs/PrefStore.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiCanvas.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/GameManager.h"
#include "restaurant/RunStats.h"
#include "restaurant/WaiterSpawner.h"
#include "tests/ads/AdTestWorld.h"

namespace ORVETH::OV::test {
namespace {

// Must agree with the 60 frames per second that advance() uses to turn seconds into steps.
constexpr float kFrame = 1.f / 60.f;
using sp::AdFormat;

// Runs a whole GameSession on a fresh temporary save with a fixed seed, and drives it frame by
// frame. Money therefore starts from an empty store, and presses go through the same input path as
// a player's.
class ShippedGame {
public:
    explicit ShippedGame(bool startAds = true, sp::AdNetworkBehaviour network = quickNetwork()) : dir_(sp::test::makeTempDir()) {
        sp::Log::setEcho(false);
        sp::GameSession::Setup s;
        s.savePath = (dir_ / "prefs.db").string();
        s.seed = 3;
        s.ads.startWithoutBackend = startAds;
        s.ads.network = std::move(network);
        // Pins the ad manager's clock to one instant, 1000 hours after the epoch, so that nothing
        // depends on when the tests run. The hook is static, so it is set before the session is
        // built and put back in the destructor.
        OVAdmobManager::LocalNow = [] { return std::chrono::system_clock::time_point(std::chrono::hours(1000)); };
        session = std::make_unique<sp::GameSession>(s);
        step(3);
    }
    ~ShippedGame() {
        // The session goes first because its save file lies in the directory removed below. Left
        // to member destruction, it would outlive that directory.
        session.reset();
        OVAdmobManager::LocalNow = [] { return std::chrono::system_clock::now(); };
        // The error_code overload reports a failed removal here instead of throwing out of a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    sp::World& world() { return session->world(); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) session->step(kFrame);
    }
    // Adding 0.5 rounds to the nearest frame, so a product just under a whole number loses no
    // frame: 0.9 seconds gives 54 steps.
    void advance(double seconds) { step(static_cast<int>(seconds * 60.0 + 0.5)); }
    int32_t money() { return world().findFirst<sp::GameManager>()->collectedMoney; }

    /// A tap (down, then up a frame later) at a screen point, through the input path.
    void tap(glm::vec2 at) {
        // Press and release fall in separate frames, so a tap costs two steps of game time, which
        // counts towards the timings in the tests.
        session->input().pushPointerDown(at);
        step();
        session->input().pushPointerUp(at);
        step();
    }
    // Returns void because ASSERT_NE leaves the function with a plain return. The tap lands on the
    // centre of the button's rectangle at the current canvas scale, so the button must already be
    // laid out.
    void tapButton(const char* name) {
        sp::SceneObject* o = world().findObject(name);
        ASSERT_NE(o, nullptr) << name;
        auto* button = o->getComponent<sp::UiButtonElement>();
        auto* canvas = world().findFirst<sp::UiCanvas>();
        glm::vec2 mn, mx;
        button->screenRect(canvas->scale(), mn, mx);
        tap((mn + mx) * 0.5f);
    }
    void tapClose() {
        const sp::ScreenRect r = session->adScreen().closeRect();
        tap({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
    }
    // Looked up afresh on each call, since a scene reload replaces the panel and a kept pointer
    // would go stale.
    sp::SceneObject* message() { return OVAdBridge::instance->displaymessage.get(); }

    std::unique_ptr<sp::GameSession> session;
    // Constructed before the constructor body runs, so it also captures the lines logged while the
    // session starts.
    sp::LogCapture log;

private:
    std::filesystem::path dir_;
};

// Sixty seconds of play give a stray timer or scene start time to request an ad; the load counters
// of the four formats must still read zero.
TEST(Placements, NoAdOfAnyFormatIsLoadedBeforeInitInTheShippedGame) {
    ShippedGame game(false);
    game.advance(60.0);
    for (auto f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
        EXPECT_EQ(game.session->ads().loadsStarted(f), 0);
    ASSERT_NE(OV_AdPlay::instance, nullptr);
    EXPECT_EQ(OV_AdPlay::instance->AdmobManager(), nullptr);
    // The reward-cash button then says that no video is available, and adds nothing.
    const int32_t before = game.money();
    game.tapButton("RewardCashButton");
    EXPECT_TRUE(game.message()->activeSelf());
    EXPECT_EQ(game.money(), before);
}

TEST(Placements, RewardCashWatchedToTheEndAddsExactly300OnceWithGameTimeFrozenMeanwhile) {
    ShippedGame game;
    const int32_t before = game.money();
    game.tapButton("RewardCashButton");
    ASSERT_TRUE(game.session->adScreen().fullScreenOpen());
    game.step();  // the opened event comes between frames
    EXPECT_EQ(game.world().timeScale(), 0.f);
    // Session steps keep driving the ad while the world's clock stands still, so this value must
    // be unchanged five seconds later.
    const double frozenAt = game.world().time().time;
    game.tapButton("RewardCashButton");  // under the open ad: the press belongs to the ad
    game.advance(5.0);
    EXPECT_EQ(game.world().time().time, frozenAt);
    EXPECT_EQ(game.money(), before);
    // Together with the five seconds above, this takes the ad past its end. The reward is unpaid
    // at the halfway check and paid by now.
    game.advance(5.2);
    EXPECT_FALSE(game.session->adScreen().fullScreenOpen());
    EXPECT_EQ(game.money(), before + 300);
    EXPECT_EQ(game.session->store().getInt("MoneyAmount"), before + 300);
    EXPECT_EQ(sp::RunStats::get().rewardsPaid, 1);
    EXPECT_EQ(game.world().timeScale(), 1.f);
    EXPECT_FALSE(game.message()->activeSelf());
    // Watches on for a late second payment. The count of one opened ad also proves that the tap
    // under the ad did not queue another.
    game.advance(30.0);
    EXPECT_EQ(sp::RunStats::get().rewardsPaid, 1);
    EXPECT_EQ(game.session->ads().opened(AdFormat::Rewarded), 1);
}

TEST(Placements, RewardCashClosedEarlyAddsNothingAndShowsNoMessage) {
    ShippedGame game;
    const int32_t before = game.money();
    game.tapButton("RewardCashButton");
    game.tapClose();  // too early: the close control does not work yet
    EXPECT_TRUE(game.session->adScreen().fullScreenOpen());
    // Waits until the close control works but the ad has not run out, so the close counts as
    // giving up the reward.
    game.advance(3.1);
    game.tapClose();
    EXPECT_FALSE(game.session->adScreen().fullScreenOpen());
    game.advance(3.0);
    EXPECT_EQ(game.money(), before);
    EXPECT_FALSE(game.message()->activeSelf());
    // The close is reported as an unrewarded ending, which tells this case apart from having no ad
    // to show, where the message would appear.
    EXPECT_EQ(game.log.count("admob ad rewarded: False"), 1);
}

TEST(Placements, RewardCashWithNoRewardedAdShowsTheMessageForTwoSeconds) {
    sp::AdNetworkBehaviour b = quickNetwork();
    // The network answers rewarded requests with no ad, so the button press has nothing to show.
    b.rewarded.fill = false;
    ShippedGame game(true, b);
    const int32_t before = game.money();
    game.tapButton("RewardCashButton");
    EXPECT_TRUE(game.message()->activeSelf());
    EXPECT_EQ(game.money(), before);
    game.advance(2.1);
    EXPECT_FALSE(game.message()->activeSelf());
}

TEST(Placements, ReloadAsksForAnInterstitialThenReloadsEvenInTheCooldown) {
    ShippedGame game;
    game.world().findFirst<sp::GameManager>()->AddMoney(40);
    OVAdmobManager* m = OV_AdPlay::instance->AdmobManager();
    // With an interval of 1 the first request is refused and the second allowed. The countdown is
    // static, so it carries over the scene reload between the two presses.
    ASSERT_TRUE(OV_GlobalRef::InitAdInterval(std::string("1")));
    const int loads = game.world().sceneLoads();
    game.tapButton("SettingsButton");  // the reload button is in the settings panel
    game.step();                       // laid out on the frame after it opens
    game.tapButton("ReloadButton");
    game.step();  // the reloaded scene starts
    EXPECT_EQ(game.log.count("[ADMOB]:[OVAdBridge (ORVETH.OV.OVAdBridge)]: ad_interval cooldown"), 1);
    EXPECT_EQ(game.world().sceneLoads(), loads + 1);
    EXPECT_EQ(game.money(), 40);  // saved, so it survives
    // The same pointer as before the reload: the ad manager outlives the scene, while the objects
    // placed in the scene are built anew.
    EXPECT_EQ(OV_AdPlay::instance->AdmobManager(), m);
    EXPECT_EQ(game.session->ads().opened(AdFormat::Interstitial), 0);
    // The next press passes the interval: the interstitial shows over the reloaded scene.
    game.tapButton("SettingsButton");
    game.step();
    game.tapButton("ReloadButton");
    game.step();
    EXPECT_EQ(game.world().sceneLoads(), loads + 2);
    EXPECT_EQ(game.session->ads().opened(AdFormat::Interstitial), 1);
    // Time is frozen in the newly loaded scene too, because the interstitial is still open over
    // it.
    EXPECT_EQ(game.world().timeScale(), 0.f);
    EXPECT_NE(game.message(), nullptr);  // the bridge points at the new scene's panel
}

TEST(Placements, AnAreaPurchaseAsksForAnInterstitialOneSecondLater) {
    ShippedGame game;
    game.world().findFirst<sp::GameManager>()->AddMoney(10);
    // Keeps the last area buy point found; which one it is does not matter, as its price is set
    // below.
    sp::BuyPoint* area = nullptr;
    for (sp::BuyPoint* bp : game.world().findAll<sp::BuyPoint>())
        if (bp->areaBuyPoint) area = bp;
    ASSERT_NE(area, nullptr);
    // A price of 1 lets a single Spend complete the purchase out of the 10 added above.
    area->purchaseAmount = 1;
    area->Spend();
    ASSERT_TRUE(area->completed());
    EXPECT_TRUE(OVAdBridge::instance->isInvoking("LoadAdNormalDelayed"));
    // 54 frames fall short of the one-second delay, and the 12 after them bring the total to 66,
    // or 1.1 seconds.
    game.advance(0.9);
    EXPECT_EQ(game.session->ads().opened(AdFormat::Interstitial), 0);
    game.advance(0.2);
    EXPECT_EQ(game.session->ads().opened(AdFormat::Interstitial), 1);
}

TEST(Placements, HiringAWaiterAsksForAnInterstitialOneSecondLater) {
    // The waiter station bought in an earlier run, and money to hire with.
    const std::filesystem::path dir = sp::test::makeTempDir();
    {
        // The store lives in its own block so that it is closed before the session opens the same
        // file.
        sp::PrefStore seed((dir / "prefs.db").string());
        seed.setInt("MoneyAmount", 500);
        seed.setString("3Unlocked", "True");
    }
    sp::Log::setEcho(false);
    sp::GameSession::Setup s;
    s.savePath = (dir / "prefs.db").string();
    s.ads.startWithoutBackend = true;
    s.ads.network = quickNetwork();
    sp::LogCapture log;
    {
        sp::GameSession session(s);
        for (int i = 0; i < 3; ++i) session.step(kFrame);
        auto* station = session.world().findFirst<sp::WaiterSpawner>();
        ASSERT_NE(station, nullptr);
        // Brings the hire button up to date with the saved money; the check below needs it to be
        // interactable.
        station->CheckButtonActive();
        sp::UiButtonElement* button = station->buyButton.get();
        ASSERT_TRUE(button && button->interactable);
        // Calls the handler directly, so this test covers the hiring and its delayed ad but not
        // the tap.
        button->onClick();
        // 54 frames are 0.9 seconds, before the request is due; 12 more pass the one-second mark.
        for (int i = 0; i < 54; ++i) session.step(kFrame);
        EXPECT_EQ(session.ads().opened(AdFormat::Interstitial), 0);
        for (int i = 0; i < 12; ++i) session.step(kFrame);
        EXPECT_EQ(session.ads().opened(AdFormat::Interstitial), 1);
    }
    std::filesystem::remove_all(dir);
}

TEST(FinishZone, AFinishObjectIsDestroyedAndTheZoneGlidesToTheOriginInOneSecond) {
    sp::test::TestWorld tw;
    // Built on the world before the scene loads, and declared after tw so that it is destroyed
    // first.
    sp::TweenSystem tweens(tw.world());
    sp::SceneObject *zone = nullptr, *finish = nullptr, *other = nullptr;
    tw.load([&](sp::World& w) {
        zone = &w.createObject("Zone");
        zone->setPosition({4.f, 0.f, 2.f});
        zone->addComponent<MyAdManager>();
        finish = &w.createObject("Goal");
        finish->setTag("Finish");
        finish->addComponent<sp::BoxCollider>();
        other = &w.createObject("Other");
        other->addComponent<sp::BoxCollider>();
    });
    tw.step();
    // An object without the Finish tag must survive and leave the zone where it is, which shows
    // that the tag decides, not the contact.
    tw.world().dispatchTriggerEnter(*zone, *other->getComponent<sp::BoxCollider>());
    tw.step();
    EXPECT_FALSE(other->isDestroyed());
    EXPECT_EQ(zone->position(), glm::vec3(4.f, 0.f, 2.f));
    tw.world().dispatchTriggerEnter(*zone, *finish->getComponent<sp::BoxCollider>());
    tw.step();
    // Looked up by name because the object is gone by now and the finish pointer must not be
    // followed.
    EXPECT_EQ(tw.world().findObject("Goal"), nullptr);
    tw.advance(0.5);
    // Halfway through, the zone must still be on its way; a jump straight to the origin would fail
    // here.
    EXPECT_GT(glm::length(zone->position()), 0.01f);
    tw.advance(0.6);
    EXPECT_LT(glm::length(zone->position()), 1e-4f);
    auto* ads = zone->getComponent<MyAdManager>();
    // Nothing is asserted about these two calls: it is enough that they return in a world with no
    // game session behind it.
    ads->ShowInterstitialAd();
    ads->ShowRewardVideo();
}

}  // namespace
}  // namespace ORVETH::OV::test
