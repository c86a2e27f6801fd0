// The session installs the game's ad placements over the ad bridge, and connects the backend
// client's signals to the ad layer, for exactly its own lifetime.
#include <gtest/gtest.h>

#include <string>

#include "ads/OVAdBridge.h"
#include "app/GameSession.h"
#include "backend/API_Manager.h"
#include "backend/FirebaseRCManager.h"
#include "engine/core/Log.h"
#include "restaurant/AdPlacements.h"

namespace sp {
namespace {

TEST(SessionAdPlacements, AreInstalledAndConnectedWhileTheSessionLives) {
    EXPECT_EQ(AdPlacements::current(), nullptr);
    {
        GameSession session(GameSession::Setup{});
        EXPECT_NE(AdPlacements::current(), nullptr);
        EXPECT_TRUE(ORVETH::OV::API_Manager::OnGameDataProcessed);
        EXPECT_TRUE(ORVETH::OV::FirebaseRCManager::OnAdIntervalFetched);
        // The interval signal answers as OV_GlobalRef::InitAdInterval does.
        EXPECT_TRUE(ORVETH::OV::FirebaseRCManager::OnAdIntervalFetched("2-3"));
        EXPECT_FALSE(ORVETH::OV::FirebaseRCManager::OnAdIntervalFetched("two"));
    }
    EXPECT_EQ(AdPlacements::current(), nullptr);
    EXPECT_FALSE(ORVETH::OV::API_Manager::OnGameDataProcessed);
    EXPECT_FALSE(ORVETH::OV::FirebaseRCManager::OnAdIntervalFetched);
}

TEST(SessionAdPlacements, ARewardedRequestReachesTheBridge) {
    GameSession session(GameSession::Setup{});
    session.step(1.f / 60.f);
    ASSERT_NE(ORVETH::OV::OVAdBridge::instance, nullptr);
    LogCapture log;
    int completed = 0, failed = 0;
    // No game-data document, so no ad network manager: the bridge ends it as an ad not ready.
    AdPlacements::current()->showRewarded([&] { ++completed; }, [&] { ++failed; });
    EXPECT_TRUE(log.contains("[ADMOB]: Rewarded ad is not ready yet."));
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(failed, 1);
}

}  // namespace
}  // namespace sp
