// The backend client's requests against a real HTTPS server on 127.0.0.1 (a certificate made by
// the test, trusted alone), played through the engine's frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ads/OV_AdPlay.h"
#include "ads/OV_GlobalRef.h"
#include "backend/API_Manager.h"
#include "engine/ads_sdk/AdNetwork.h"
#include "engine/core/SceneObject.h"
#include "engine/device/JavaBridge.h"
#include "engine/net/RestClient.h"
#include "net/TlsTestServer.h"
#include "support/TestWorld.h"

namespace {

using ORVETH::OV::API_Manager;
using ORVETH::OV::OV_AdPlay;
using sp::test::TlsTestServer;

constexpr const char* kDocument =
    R"({"game":[{"id":59,"name":"Sunpetal Diner","ad_timer":30}],"score":[{"player":"Mara","score":5}]})";

/// What the server saw of one request.
struct Seen {
    std::string method, path, contentType, body;
};

/// The device service and the game-data server on one HTTPS server; the game-data answer is steered.
class Services {
public:
    enum class GameData { Document, EmptyGameList, Error500, Garbage, Stall, HalfBody };

    Services() {
        auto& s = server_.server();
        s.Get("/ipAddress", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content(ipBody, "application/json");
        });
        s.Post("/store-device-id", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content(uploadBody, "application/json");
        });
        s.Get(R"(/video_games/production/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            ++gameDataRequests;
            switch (gameData.load()) {
                case GameData::Document: res.set_content(kDocument, "application/json"); break;
                case GameData::EmptyGameList: res.set_content(R"({"game":[],"score":[]})", "application/json"); break;
                case GameData::Error500: res.status = 500; break;
                case GameData::Garbage: res.set_content("<html>garbage", "text/html"); break;
                case GameData::Stall:
                    server_.waitForStop(30);
                    res.set_content(kDocument, "application/json");
                    break;
                case GameData::HalfBody:
                    res.set_content_provider(500, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
                        if (offset > 0) return false;
                        sink.write("{\"game\":[", 9);
                        return true;
                    });
                    break;
            }
        });
        server_.start();
    }
    /// Handlers stop before the record they write goes.
    ~Services() { server_.stop(); }

    std::string base() const { return "https://127.0.0.1:" + std::to_string(server_.port()); }
    std::string caFile() const { return server_.caFile(); }
    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    std::atomic<GameData> gameData{GameData::Document};
    std::atomic<int> gameDataRequests{0};
    std::string ipBody = R"({"ip":"203.0.113.7"})";
    std::string uploadBody = R"({"ip":"198.51.100.2"})";

private:
    void record(const httplib::Request& req) {
        std::lock_guard lock(mutex_);
        seen_.push_back({req.method, req.path, req.get_header_value("Content-Type"), req.body});
    }
    TlsTestServer server_;
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

class BackendClient : public ::testing::Test {
protected:
    void SetUp() override {
        resetStatics();
        sp::JavaBridge::global().useDesktopProfile("1.4.2");
        // Game time alone paces retries here: the wall clock of the back-off runs a thousand times
        // as fast as game time, so the back-off has always passed when a retry falls due.
        API_Manager::wallClock = [this] { return world ? world->world().time().time * 1000.0 : 0.0; };
    }
    void TearDown() override {
        world.reset();
        ads.reset();
        rest.reset();
        resetStatics();
        sp::JavaBridge::global().useDesktopProfile(sp::JavaBridge::kDefaultVersionName);
        API_Manager::wallClock = sp::RetryBackoff::steadySeconds;
    }
    static void resetStatics() {
        API_Manager::GameData(nullptr);
        API_Manager::user_ip.reset();
        API_Manager::advertising_id.reset();
        API_Manager::user_agent.reset();
        API_Manager::versionInfo = sp::JavaClass();
        API_Manager::DEVICE_SERVICE.clear();
        API_Manager::GAME_DATA_SERVER.clear();
        ORVETH::OV::OV_GlobalRef::ResetForNewRun();
        OV_AdPlay::ResetForNewRun();
        // As the session connects them: a processed document starts the ad layer.
        API_Manager::OnGameDataProcessed = [] { ORVETH::OV::OV_GlobalRef::Init(); };
    }

    /// A world with the REST client (trusting caFile) and a scene of the ad facade and the client.
    void start(const std::string& base, const std::string& caFile, double timeout = 5.0) {
        API_Manager::DEVICE_SERVICE = base;
        API_Manager::GAME_DATA_SERVER = base;
        rest = std::make_unique<sp::RestClient>(sp::RestClientOptions{caFile, 2.0, timeout});
        ads = std::make_unique<sp::AdNetwork>();
        world = std::make_unique<sp::test::TestWorld>();
        world->addSystem(*rest);
        world->addSystem(*ads);
        world->load([](sp::World& w) {
            w.createObject("AdPlay").addComponent<OV_AdPlay>();
            w.createObject("API_Manager").addComponent<API_Manager>();
        });
    }

    /// Frames of 1/60 s until done() or gameSeconds of game time. While a request is on the
    /// network, game time waits for its answer (up to 5 s of real time), so what a test sees in
    /// game time does not depend on how busy the machine is.
    bool play(double gameSeconds, const std::function<bool()>& done = [] { return false; }) {
        const double end = world->world().time().time + gameSeconds;
        while (world->world().time().time < end) {
            world->step();
            if (done()) return true;
            if (rest->pending() > 0) rest->waitForFinished(5.0);
        }
        return false;
    }

    /// The same, bounded by real time instead (for time-outs, which run on the real clock).
    bool playReal(double realSeconds, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (std::chrono::steady_clock::now() < end) {
            world->step();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    /// The services for this test; they stop after the client has gone (no wait on its connections).
    Services& makeServices() {
        services_ = std::make_unique<Services>();
        return *services_;
    }

    /// Log lines that start with prefix.
    int linesStartingWith(const std::string& prefix) {
        int n = 0;
        for (const auto& line : log().texts())
            if (line.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    bool adLayerStarted() const { return OV_AdPlay::instance && OV_AdPlay::instance->AdmobManager(); }
    sp::LogCapture& log() { return world->log(); }

    std::unique_ptr<Services> services_;
    std::unique_ptr<sp::RestClient> rest;
    std::unique_ptr<sp::AdNetwork> ads;
    std::unique_ptr<sp::test::TestWorld> world;
};

TEST_F(BackendClient, StartUpSendsTheThreeRequestsAndStartsTheAdLayer) {
    Services& services = makeServices();
    EXPECT_THROW(ORVETH::OV::OV_GlobalRef::GDD_GAME(), std::out_of_range);
    EXPECT_TRUE(ORVETH::OV::OV_GlobalRef::EditorRewardAdSucceeds());
    start(services.base(), services.caFile());
    EXPECT_FALSE(adLayerStarted());
    ASSERT_TRUE(play(10, [&] { return adLayerStarted() && services.seen().size() == 3 && rest->pending() == 0; }));

    std::vector<Seen> seen = services.seen();
    ASSERT_EQ(seen.size(), 3u);
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.path < b.path; });
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/ipAddress");
    EXPECT_EQ(seen[0].contentType, "");
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].path, "/store-device-id");
    EXPECT_EQ(seen[1].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[1].body, "radio_id=9999&device_id=" + API_Manager::ADVERTISING_ID().value_or("?"));
    EXPECT_EQ(seen[2].method, "GET");
    EXPECT_EQ(seen[2].path, "/video_games/production/59");
    EXPECT_EQ(seen[2].body, "");

    ASSERT_TRUE(API_Manager::GameData());
    ASSERT_EQ(API_Manager::GameData()->game.size(), 1u);
    EXPECT_EQ(API_Manager::GameData()->game[0].name, "Sunpetal Diner");
    EXPECT_TRUE(log().contains(std::string("ggd: ") + kDocument));
    EXPECT_TRUE(log().contains("ggd parsed: " + API_Manager::GameData()->ToString()));
    EXPECT_TRUE(log().contains("USER_AGENT: Sunpetal+Diner%2f1.4.2+%28Linux%3b+Android+12%29+ExoPlayerLib%2fF2.11"));
    EXPECT_TRUE(log().contains(std::string("ip: ") + services.ipBody));
    // Whichever of the two answers came last set USER_IP.
    ASSERT_TRUE(API_Manager::USER_IP());
    EXPECT_TRUE(*API_Manager::USER_IP() == "203.0.113.7" || *API_Manager::USER_IP() == "198.51.100.2\"")
        << *API_Manager::USER_IP();
    EXPECT_EQ(log().count("mapping admob event triggers to ima event triggers"), 1);
    EXPECT_EQ(log().errorCount(), 0);

    // The ad layer's view of the document and of the client.
    EXPECT_EQ(ORVETH::OV::OV_GlobalRef::GDD_GAME().name, "Sunpetal Diner");
    EXPECT_EQ(ORVETH::OV::OV_GlobalRef::AD_TIMER(), 30);
    API_Manager::instance->EditorRewardAdSucceeds = false;
    EXPECT_FALSE(ORVETH::OV::OV_GlobalRef::EditorRewardAdSucceeds());
}

// The client only raises its signal: with nothing connected, a processed document starts no ads,
// and a connected listener hears each processed document once.
TEST_F(BackendClient, TheDocumentReachesTheAdLayerOnlyThroughItsSignal) {
    Services& services = makeServices();
    int raised = 0;
    API_Manager::OnGameDataProcessed = nullptr;
    start(services.base(), services.caFile());
    ASSERT_TRUE(play(10, [&] { return API_Manager::GameData() && services.seen().size() == 3 && rest->pending() == 0; }));
    EXPECT_FALSE(adLayerStarted());
    API_Manager::OnGameDataProcessed = [&] { ++raised; };
    API_Manager::instance->LoadGlobalGameData();
    ASSERT_TRUE(play(10, [&] { return raised == 1 && rest->pending() == 0; }));
    EXPECT_FALSE(adLayerStarted());
    EXPECT_EQ(raised, 1);
}

TEST_F(BackendClient, ASecondClientInALaterSceneRemovesItselfAndSendsNothing) {
    Services& services = makeServices();
    start(services.base(), services.caFile());
    ASSERT_TRUE(play(10, [&] { return services.seen().size() == 3 && rest->pending() == 0; }));
    API_Manager* first = API_Manager::instance;
    world->world().requestReload();
    world->world().loadScene([](sp::World& w) { w.createObject("API_Manager").addComponent<API_Manager>(); });
    play(1);
    EXPECT_EQ(API_Manager::instance, first);
    EXPECT_EQ(world->world().findAll<API_Manager>().size(), 1u);
    EXPECT_EQ(services.seen().size(), 3u);
}

TEST_F(BackendClient, IpParseTakesTheTextBetweenTheFirstTwoColons) {
    const struct {
        const char* body;
        size_t drop;
        const char* ip;  // null: the parse raises
    } cases[] = {
        {R"({"ip":"203.0.113.7"})", 2, "203.0.113.7"},
        {R"({"ip":"2001:db8::1"})", 2, "20"},       // colons in the address: up to the second colon
        {R"({"ip":"a:b"})", 2, nullptr},             // the text between the colons is only two characters
        {R"({"ip":"198.51.100.2"})", 1, "198.51.100.2\""},
        {"no colon here", 2, nullptr},
        {"x:ab", 2, nullptr},                        // a second segment shorter than three characters
        {"x:a", 1, nullptr},
        {"x:ab", 1, ""},
        {"", 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        if (c.ip) {
            EXPECT_EQ(API_Manager::ParseIpBody(c.body, c.drop), c.ip);
        } else {
            EXPECT_THROW(API_Manager::ParseIpBody(c.body, c.drop), std::out_of_range);
        }
    }
}

TEST_F(BackendClient, AnUnparsableIpAnswerKeepsTheOldAddress) {
    Services& services = makeServices();
    services.ipBody = "nothing to see";
    services.uploadBody = "no colon either";
    API_Manager::USER_IP(std::string("10.0.0.1"));
    start(services.base(), services.caFile());
    ASSERT_TRUE(play(10, [&] { return services.seen().size() == 3 && rest->pending() == 0; }));
    EXPECT_EQ(API_Manager::USER_IP().value_or(""), "10.0.0.1");
    EXPECT_TRUE(log().contains("ip: nothing to see"));
    EXPECT_TRUE(log().contains("ip: no colon either"));
}

TEST_F(BackendClient, WithoutAnAdvertisingIdTheUploadStillCarriesBothFields) {
    sp::JavaBridge::global().removeClass("com.google.android.gms.ads.identifier.AdvertisingIdClient");
    Services& services = makeServices();
    start(services.base(), services.caFile());
    ASSERT_TRUE(play(10, [&] { return services.seen().size() == 3 && rest->pending() == 0; }));
    bool found = false;
    for (const Seen& s : services.seen()) {
        if (s.path != "/store-device-id") continue;
        found = true;
        EXPECT_EQ(s.body, "radio_id=9999&device_id=");
    }
    EXPECT_TRUE(found);
    int advIdErrors = 0;
    for (const auto& line : log().snapshot()) {
        if (line.channel == sp::LogLine::Channel::Error && line.text.rfind("error fetching adv id: ", 0) == 0)
            ++advIdErrors;
        else if (line.channel == sp::LogLine::Channel::Error)
            ADD_FAILURE() << line.text;
    }
    EXPECT_EQ(advIdErrors, 1);
}

TEST_F(BackendClient, ADocumentWithoutGamesIsStoredLoggedAndNotRetried) {
    Services& services = makeServices();
    services.gameData = Services::GameData::EmptyGameList;
    start(services.base(), services.caFile());
    play(10);
    EXPECT_EQ(services.gameDataRequests.load(), 1);
    ASSERT_TRUE(API_Manager::GameData());
    EXPECT_TRUE(API_Manager::GameData()->game.empty());
    EXPECT_TRUE(log().contains(R"(ggd: {"game":[],"score":[]})"));
    EXPECT_EQ(linesStartingWith("error while fetching global game data: "), 1);
    EXPECT_EQ(linesStartingWith("ggd parsed: "), 0);
    EXPECT_FALSE(adLayerStarted());
}

TEST_F(BackendClient, GarbageFromTheGameDataServerIsLoggedAndNotRetried) {
    Services& services = makeServices();
    services.gameData = Services::GameData::Garbage;
    start(services.base(), services.caFile());
    play(8);
    EXPECT_EQ(services.gameDataRequests.load(), 1);
    EXPECT_FALSE(API_Manager::GameData());
    EXPECT_TRUE(log().contains("ggd: <html>garbage"));
    EXPECT_FALSE(adLayerStarted());
}

TEST_F(BackendClient, FailedDownloadsAreRetriedEveryThreeSecondsUntilOneSucceeds) {
    Services& services = makeServices();
    services.gameData = Services::GameData::Error500;
    start(services.base(), services.caFile());
    // Game time stands still while a request is on the network, so each answer is handed over in
    // the frame after its request was sent and the gaps show the retry delay alone.
    std::vector<double> times;
    int seenCount = 0;
    while (world->world().time().time < 14.0) {
        world->step();
        if (rest->pending() > 0) rest->waitForFinished(5.0);
        if (services.gameDataRequests > seenCount) {
            seenCount = services.gameDataRequests;
            times.push_back(world->world().time().time);
        }
    }
    ASSERT_GE(times.size(), 4u);
    for (size_t i = 1; i < times.size(); ++i) {
        // 3 s of game time after the failure was handed over, one frame after the request went.
        // The server's count of requests is read by this thread a frame or more later on a slow
        // machine (a sanitizer build on two cores): a few frames of slack, never a second.
        EXPECT_GE(times[i] - times[i - 1], 3.0 - 1e-6);
        EXPECT_LE(times[i] - times[i - 1], 3.0 + 6.5 / 60.0);
    }
    EXPECT_GE(linesStartingWith("qz: normal ad error on request: HTTP status 500\n, "),
              static_cast<int>(times.size()) - 1);
    EXPECT_FALSE(adLayerStarted());

    services.gameData = Services::GameData::Document;
    ASSERT_TRUE(play(5, [&] { return adLayerStarted(); }));
    const int requests = services.gameDataRequests;
    play(8);
    EXPECT_EQ(services.gameDataRequests.load(), requests);  // the chain ended with the success
    EXPECT_EQ(log().count("mapping admob event triggers to ima event triggers"), 1);
}

// Against a server that answers 500 for ten minutes of wall time (the test's clock): headless,
// where game time runs a hundred times as fast as the wall clock, and windowed, where they run
// together. Game time alone would retry every 3 s of it: in a headless run that was thousands of
// requests a minute.
TEST_F(BackendClient, AFailingServerIsRetriedPolitelyInWallClockTime) {
    const struct {
        const char* name;
        float gameSecondsPerFrame;
        double wallSecondsPerFrame;
    } cases[] = {
        {"headless", 0.5f, 0.005},
        {"windowed", 0.1f, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Services& services = makeServices();
        services.gameData = Services::GameData::Error500;
        double wall = 0.0;
        API_Manager::wallClock = [&wall] { return wall; };
        start(services.base(), services.caFile());
        std::vector<double> wallAt, gameAt;
        int seenCount = 0;
        // While a request is on the network neither clock runs (the answer is awaited before the
        // next frame), so the schedule seen does not depend on the machine.
        while (wall < 600.0) {
            world->world().step(c.gameSecondsPerFrame);
            wall += c.wallSecondsPerFrame;
            if (rest->pending() > 0) rest->waitForFinished(5.0);
            if (services.gameDataRequests > seenCount) {
                seenCount = services.gameDataRequests;
                wallAt.push_back(wall);
                gameAt.push_back(world->world().time().time);
            }
        }
        for (size_t i = 1; i < wallAt.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GE(wallAt[i] - wallAt[i - 1], 3.0 - 1e-6);
            EXPECT_GE(gameAt[i] - gameAt[i - 1], 3.0 - 1e-6);
            const auto inMinute = std::count_if(wallAt.begin() + static_cast<long>(i), wallAt.end(),
                                                [&](double t) { return t < wallAt[i] + 60.0; });
            EXPECT_LE(inMinute, 25);
        }
        // Ten minutes of failures: the attempts went on, at most a minute apart in the end.
        EXPECT_GE(wallAt.size(), 10u);
        EXPECT_LE(wallAt.size(), 25u);
        std::printf("%s: %zu requests in 10 minutes of wall time against HTTP 500\n", c.name, wallAt.size());
        ASSERT_NE(API_Manager::instance, nullptr);
        EXPECT_GE(API_Manager::instance->gameDataBackoff().failuresInRow(), 10);

        // The server recovers: the next attempt succeeds and the count starts again.
        services.gameData = Services::GameData::Document;
        while (!adLayerStarted() && wall < 700.0) {  // within the longest back-off and the ads' start
            world->world().step(c.gameSecondsPerFrame);
            wall += c.wallSecondsPerFrame;
            if (rest->pending() > 0) rest->waitForFinished(5.0);
        }
        EXPECT_TRUE(adLayerStarted());
        EXPECT_EQ(API_Manager::instance->gameDataBackoff().failuresInRow(), 0);
        world.reset();
        ads.reset();
        rest.reset();
        services_.reset();
        resetStatics();
    }
}

TEST_F(BackendClient, BrokenServersAreRetriedAndNeverHang) {
    const struct {
        const char* what;
        Services::GameData mode;
        bool otherHostCertificate;
        bool down;
    } cases[] = {
        {"stalls past the time-out", Services::GameData::Stall, false, false},
        {"closes mid-body", Services::GameData::HalfBody, false, false},
        {"certificate for another host", Services::GameData::Document, true, false},
        {"server down", Services::GameData::Document, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Services services;
        services.gameData = c.mode;
        TlsTestServer other({"other.example"}, {});
        other.start();
        const std::string base =
            c.down ? "https://127.0.0.1:" + std::to_string(sp::test::closedLoopbackPort()) : services.base();
        start(base, c.otherHostCertificate ? other.caFile() : services.caFile(), 0.5);
        int failures = 0;
        playReal(6, [&] {
            failures = linesStartingWith("qz: normal ad error on request: ");
            return failures >= 2;
        });
        EXPECT_GE(failures, 2);
        EXPECT_FALSE(adLayerStarted());
        // Quit with a transfer in flight: the client is torn down without waiting for it (a wait
        // would hang here for the whole transfer time-out, and the test's own time-out catches it).
        world.reset();
        ads.reset();
        rest.reset();
        resetStatics();
    }
}

TEST_F(BackendClient, WithNoHostSetRequestsFailLikeAnUnreachableServer) {
    start("", "");
    play(7);
    EXPECT_EQ(linesStartingWith("qz: normal ad error on request: request refused: "), 3);  // at 0, 3 and 6 s
    EXPECT_FALSE(adLayerStarted());
    EXPECT_FALSE(API_Manager::GameData());
}

}  // namespace
