// The shipped game against the local services (the server of sunpetal-services, over HTTPS with a
// certificate made by the test): the start-up chain end to end, and a bot run paced by the
// interval fetched from the remote-config document.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/OV_GlobalRef.h"
#include "app/GameSession.h"
#include "backend/API_Manager.h"
#include "engine/ads_sdk/AdNetwork.h"
#include "net/TlsTestServer.h"
#include "engine/core/Log.h"
#include "engine/device/JavaBridge.h"
#include "engine/net/RestClient.h"
#include "restaurant/RunStats.h"
#include "services/SelfSignedCertificate.h"
#include "services/ServicesServer.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

/// sunpetal-services on a free loopback port, serving the shipped data folder.
class LocalServices {
public:
    explicit LocalServices(const std::filesystem::path& dir) {
        cert_ = (dir / "cert.pem").string();
        const std::string key = (dir / "key.pem").string();
        std::string error;
        if (!SelfSignedCertificate{}.write(cert_, key, &error)) throw std::runtime_error(error);
        server_ = std::make_unique<ServicesServer>(ServicesServer::Config{cert_, key, SUNPETAL_SERVICES_DATA, 0});
        if (!server_->start(&error)) throw std::runtime_error(error);
    }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(server_->port()); }
    const std::string& caFile() const { return cert_; }
    ServicesServer& server() { return *server_; }

    void fill(GameSession::Setup& setup) const {
        setup.services.deviceService = base();
        setup.services.gameDataServer = base();
        setup.services.caFile = cert_;
        setup.remoteConfig.url = base() + "/remote-config";
    }

private:
    std::string cert_;
    std::unique_ptr<ServicesServer> server_;
};

size_t indexOf(const std::vector<std::string>& lines, const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return lines.size();
}

class OnlineStartUp : public ::testing::Test {
protected:
    void SetUp() override { Log::setEcho(false); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_ = test::makeTempDir();
};

TEST_F(OnlineStartUp, TheBackendStartsTheAdLayerAndRemoteConfigPacesItInABotRun) {
    LocalServices services(dir_);
    LogCapture log;
    GameSession::Setup setup;
    setup.savePath = (dir_ / "prefs.db").string();
    setup.seed = 3;
    setup.autoplay = true;
    services.fill(setup);
    GameSession session(setup);

    // The answers take real time: frames with short pauses until the ad layer has asked for all
    // four formats and the interval has arrived.
    const auto started = [&] {
        return log.contains("[ADMOB]: Requesting AppOpen ad.") && log.contains("ad_interval fixed = 2");
    };
    for (int i = 0; i < 3000 && !started(); ++i) {
        session.step(1.f / 60.f);
        if (session.rest().pending() > 0) session.rest().waitForFinished(5.0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(started());

    // Start-up order: the document processed, then the ad layer, then the four loads.
    const std::vector<std::string> lines = log.texts();
    const size_t parsed = indexOf(lines, "ggd parsed: Game: id: 59, name: Sunpetal Diner");
    const size_t layer = indexOf(lines, "mapping admob event triggers to ima event triggers");
    ASSERT_LT(parsed, lines.size());
    ASSERT_LT(layer, lines.size());
    EXPECT_LT(parsed, layer);
    for (const char* format : {"Banner", "Interstitial", "Rewarded", "AppOpen"}) {
        SCOPED_TRACE(format);
        const size_t request = indexOf(lines, std::string("[ADMOB]: Requesting ") + format + " ad.");
        ASSERT_LT(request, lines.size());
        EXPECT_GT(request, layer);
    }
    EXPECT_LT(indexOf(lines, "[FirebaseLog]: initialized"), lines.size());
    EXPECT_EQ(ORVETH::OV::OV_GlobalRef::AD_INTERVAL, 2);

    // The services saw the three start-up requests and the remote-config document.
    std::vector<std::string> paths;
    for (const auto& s : services.server().seen()) paths.push_back(s.method + " " + s.path);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"GET /ipAddress", "GET /remote-config", "GET /video_games/production/59",
                                               "POST /store-device-id"}));

    // 1200 s of bot play (the waiters and the garden room, which ask for interstitials, come after
    // the first upgrades): every interstitial request after the interval arrived is paced by it,
    // two refused for each one that goes ahead.
    log.clear();
    session.runFor(1200.0);
    int refused = 0, allowed = 0;
    int runOfRefusals = 0;
    for (const auto& line : log.texts()) {
        if (line.find("(ORVETH.OV.OVAdBridge)]: ad_interval cooldown") != std::string::npos) {
            ++refused;
            ++runOfRefusals;
        } else if (line == "[ADMOB]: Interstitial ad opening." || line == "[ADMOB]: Interstitial ad is not ready yet.") {
            ++allowed;
            EXPECT_EQ(runOfRefusals, 2);
            runOfRefusals = 0;
        }
    }
    std::printf("1200 s bot run: %d interstitial requests refused by the interval, %d went ahead\n", refused, allowed);
    EXPECT_GE(allowed, 1);
    EXPECT_GE(refused, 2 * allowed);
    EXPECT_LE(refused, 2 * allowed + 2);
    EXPECT_GE(session.ads().opened(AdFormat::Interstitial), 1);
}

TEST_F(OnlineStartUp, WithTheServicesDownTheGamePlaysOnWithoutAds) {
    LogCapture log;
    GameSession::Setup setup;
    setup.savePath = (dir_ / "prefs.db").string();
    setup.seed = 4;
    setup.autoplay = true;
    setup.services.deviceService = "https://127.0.0.1:" + std::to_string(test::closedLoopbackPort());
    setup.services.gameDataServer = setup.services.deviceService;
    setup.remoteConfig.url = setup.services.deviceService + "/remote-config";
    GameSession session(setup);
    // Game time alone paces the retries here: the back-off's wall clock runs a thousand times as
    // fast, so it has always passed when a retry falls due (the back-off has tests of its own).
    ORVETH::OV::API_Manager::wallClock = [&session] { return session.world().time().time * 1000.0; };
    struct RestoreClock {
        ~RestoreClock() { ORVETH::OV::API_Manager::wallClock = RetryBackoff::steadySeconds; }
    } restore;
    for (int i = 0; i < 600; ++i) {
        session.step(1.f / 60.f);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    session.runFor(120.0);
    int retries = 0;
    for (const auto& line : log.texts())
        if (line.rfind("qz: normal ad error on request: ", 0) == 0) ++retries;
    EXPECT_GE(retries, 10);
    EXPECT_FALSE(log.contains("mapping admob event triggers to ima event triggers"));
    EXPECT_FALSE(log.contains("[ADMOB]: Requesting Banner ad."));
    EXPECT_TRUE(log.contains("Fetching data..."));
    EXPECT_EQ(indexOf(log.texts(), "Remote data loaded and ready"), log.texts().size());
    EXPECT_GT(RunStats::get().customersServed, 0);
}

}  // namespace
}  // namespace sp
