// Forty-five minutes of the shipped game played by the bot with the ad layer started at launch and the
// interval text of the remote configuration's default.
#include <gtest/gtest.h>

#include <filesystem>

#include "ads/OV_GlobalRef.h"
#include "app/GameSession.h"
#include "bot/PlayerBot.h"
#include "engine/ads_sdk/AdNetwork.h"
#include "engine/ads_sdk/AdScreen.h"
#include "engine/core/Log.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/RunStats.h"
#include "tests/support/TestWorld.h"

namespace ORVETH::OV::test {
namespace {

TEST(AdsBotRun, FortyFiveMinutesWithAdsPacesInterstitialsPaysRewardsFreezesTimeAndBuysTheFirstRooms) {
    sp::Log::setEcho(false);
    const std::filesystem::path dir = sp::test::makeTempDir();
    sp::LogCapture log;
    sp::GameSession::Setup setup;
    setup.savePath = (dir / "prefs.db").string();
    setup.seed = 11;
    setup.autoplay = true;
    setup.ads.startWithoutBackend = true;
    {
        sp::GameSession game(setup);
        ASSERT_TRUE(OV_GlobalRef::InitAdInterval(std::string("1-4")));
        sp::AdNetwork& ads = game.ads();
        constexpr float kFrame = 1.f / 60.f;
        int64_t shownBefore = 0;
        bool open = false;
        double openedAt = 0.0;
        int openings = 0, frozenMismatches = 0, scaleMismatches = 0, focusMismatches = 0;
        int64_t guard = 0;
        while (game.world().time().time < 2700.0 && ++guard < 162000 * 3) {
            game.step(kFrame);
            // The game's sound pauses exactly while a full-screen ad is open (the phone's audio focus).
            if (game.nullAudio().audioFocus() != (game.world().timeScale() != 0.f)) ++focusMismatches;
            const int64_t shown = ads.opened(sp::AdFormat::Interstitial) + ads.opened(sp::AdFormat::Rewarded);
            if (shown > shownBefore) {
                open = true;
                openedAt = game.world().time().time;
                ++openings;
                shownBefore = shown;
            }
            if (open) {
                if (game.world().timeScale() != 0.f && ads.openAd() != nullptr) ++scaleMismatches;
                if (ads.openAd() == nullptr) {
                    open = false;
                    if (game.world().time().time != openedAt) ++frozenMismatches;
                }
            }
        }
        const sp::RunStats& stats = sp::RunStats::get();
        EXPECT_GE(game.world().time().time, 2700.0);
        EXPECT_GT(game.world().time().frameCount, 162000);  // frames went on while time stood still
        EXPECT_GT(ads.opened(sp::AdFormat::Interstitial), 0);
        EXPECT_GT(log.count("[ADMOB]:[OVAdBridge (ORVETH.OV.OVAdBridge)]: ad_interval cooldown"), 0);
        EXPECT_GT(ads.opened(sp::AdFormat::Rewarded), 0);
        EXPECT_EQ(stats.rewardsPaid, ads.opened(sp::AdFormat::Rewarded));  // watched to the end every time
        EXPECT_EQ(log.count("admob ad rewarded: True"), stats.rewardsPaid);
        EXPECT_GT(game.bot()->adsClosed(), 0);
        EXPECT_GT(ads.bannersLoaded(), 50);
        EXPECT_GT(openings, 0);
        EXPECT_EQ(frozenMismatches, 0);
        EXPECT_EQ(scaleMismatches, 0);
        EXPECT_EQ(focusMismatches, 0);
        EXPECT_TRUE(game.nullAudio().audioFocus());
        EXPECT_EQ(game.world().timeScale(), 1.f);
        // The first three rooms are bought whole (the lounge and the patio, numbered from 10, come later).
        int left = 0;
        for (sp::BuyPoint* bp : game.world().findAll<sp::BuyPoint>())
            if (!bp->completed() && bp->srNo <= 8) ++left;
        EXPECT_EQ(left, 0);
        EXPECT_EQ(log.errorCount(), 0);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ORVETH::OV::test
