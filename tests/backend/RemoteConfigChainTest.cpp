// The remote-configuration chain (FirebaseInit, FirebaseRCManager) over the SDK stand-in, played
// through engine frames; fetched documents come from a real HTTPS server on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/OV_AdPlay.h"
#include "ads/OV_GlobalRef.h"
#include "backend/API_Manager.h"
#include "backend/FirebaseInit.h"
#include "backend/FirebaseRCManager.h"
#include "engine/core/SceneObject.h"
#include "engine/device/JavaBridge.h"
#include "engine/net/RestClient.h"
#include "engine/remote_config/RemoteConfigSdk.h"
#include "net/TlsTestServer.h"
#include "support/TestWorld.h"

namespace {

using ORVETH::OV::API_Manager;
using ORVETH::OV::FirebaseRCManager;
using ORVETH::OV::OV_AdPlay;
using ORVETH::OV::OV_GlobalRef;
using sp::RemoteConfigSdk;
using Status = RemoteConfigSdk::DependencyStatus;

// Log lines up to the request for data, in order. Tests compare the whole list, so a run that ends
// with exactly these lines asked for the data and got no further.
const std::vector<std::string> kChainToFetch = {
    "[FirebaseLog]: initialized",        "[FirebaseLog]: loading rc",
    "[FirebaseLog]: initializing rc 1",  "[FirebaseLog]: initializing rc 2",
    "[FirebaseLog]: rc adding default values", "Fetching data...",
};

void addBootstrap(sp::World& w) {
    sp::SceneObject& o = w.createObject("FirebaseInit");
    // The manager is added first because the bootstrap component is handed a reference to it.
    auto& manager = o.addComponent<FirebaseRCManager>();
    o.addComponent<FirebaseInit>().rcManager = sp::Ref<FirebaseRCManager>(manager);
}

// Holds one run of the chain: an optional server, the REST client, the SDK and the world. The ad
// and API classes also keep static state that outlives a run, so a test that plays the chain
// several times has to repeat the teardown steps between runs. The usual order is serveDocument()
// if needed, start(), play(), then the checks.
class RemoteConfigChain : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        // Workers are joined before anything they might use is destroyed; sdk is null if start()
        // was not called. The world goes first because the client and the SDK are registered with
        // it by reference, and the SDK goes before the client whose pointer it holds.
        if (sdk) sdk->waitForWorkers();
        world.reset();
        sdk.reset();
        rest.reset();
        server.reset();
        reset();
    }
    static void reset() {
        OV_GlobalRef::ResetForNewRun();
        OV_AdPlay::ResetForNewRun();
        API_Manager::GameData(nullptr);
        API_Manager::DEVICE_SERVICE.clear();
        API_Manager::GAME_DATA_SERVER.clear();
        // As the session connects them: a document starts the ad layer, a fetched text paces it.
        API_Manager::OnGameDataProcessed = [] { OV_GlobalRef::Init(); };
        // The result is passed back to the manager, since a callback given to FetchRemoteConfig
        // may run only when the text was accepted.
        FirebaseRCManager::OnAdIntervalFetched = [](const std::string& text) { return OV_GlobalRef::InitAdInterval(text); };
    }

    void start(RemoteConfigSdk::Behaviour behaviour, std::function<void(sp::World&)> scene = addBootstrap) {
        // The certificate file is taken here, so a test that serves documents must create its
        // server before calling start().
        rest = std::make_unique<sp::RestClient>(sp::RestClientOptions{server ? server->caFile() : "", 2, 5});
        sdk = std::make_unique<RemoteConfigSdk>(std::move(behaviour), rest.get());
        world = std::make_unique<sp::test::TestWorld>();
        world->addSystem(*rest);
        world->addSystem(*sdk);
        // The scene is loaded last, when both systems are already registered with the world.
        world->load(std::move(scene));
    }

    /// Frames, the worker joined after each, until done() or the limit.
    bool play(int frames, const std::function<bool()>& done = [] { return false; }, bool holdForNetwork = true) {
        for (int i = 0; i < frames; ++i) {
            world->step();
            sdk->waitForWorkers();
            // Tested after the workers are joined, so play() stops on the first frame whose
            // results satisfy it. The default condition is never true, which makes a plain
            // play(30) run all 30 frames and return false.
            if (done()) return true;
            // A fetch on the network holds game time until it is answered (or 2 s have passed).
            if (holdForNetwork && rest->pending() > 0) rest->waitForFinished(2.0);
            // Without holding, 2000 frames last at least 2 s, which leaves room for server delays
            // of 0.6 s.
            std::this_thread::sleep_for(std::chrono::microseconds(holdForNetwork ? 200 : 1000));
        }
        return false;
    }

    /// The lines of the chain: those from the bootstrap and the manager and the interval hand-off.
    std::vector<std::string> chainLines() {
        std::vector<std::string> out;
        for (const auto& l : world->log().snapshot()) {
            const std::string& t = l.text;
            // With position 0, rfind matches only at the start of the text, so this is a prefix
            // test. A chain line with a new prefix would be dropped here and the comparisons would
            // not see it.
            if (t.rfind("[FirebaseLog]", 0) == 0 || t.rfind("Fetching", 0) == 0 || t.rfind("Remote data", 0) == 0 ||
                t.rfind("ad_interval", 0) == 0 || t.rfind("Could not", 0) == 0 || t.rfind("Do not", 0) == 0)
                out.push_back(t);
        }
        return out;
    }

    void serveDocument(std::string body, double delaySeconds = 0) {
        server = std::make_unique<sp::test::TlsTestServer>();
        // The body and the delay are captured by value because the handler runs after this
        // function has returned.
        server->server().Get("/remote-config", [this, body, delaySeconds](const httplib::Request&, httplib::Response& res) {
            if (delaySeconds > 0) server->waitForStop(delaySeconds);
            // Counted before the answer is sent, so a raised count does not yet mean that the
            // client has the document.
            ++documentRequests;
            res.set_content(body, "application/json");
        });
        server->start();
    }

    FirebaseRCManager* manager() { return world->world().findFirst<FirebaseRCManager>(); }

    // Raised on a server thread and read by the test thread, hence atomic.
    std::atomic<int> documentRequests{0};
    // Members are destroyed in reverse order, so the order here gives the same sequence as
    // TearDown: world, SDK, client, server.
    std::unique_ptr<sp::test::TlsTestServer> server;
    std::unique_ptr<sp::RestClient> rest;
    std::unique_ptr<RemoteConfigSdk> sdk;
    std::unique_ptr<sp::test::TestWorld> world;
};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST_F(RemoteConfigChain, UnavailableDependenciesStopWithOneErrorLine) {
    // A usable value of 3 is on offer, so the interval of 0 at the end shows that the chain
    // stopped before fetching.
    start({Status::Missing, "", std::map<std::string, std::string>{{"abl_sunpetal_diner", "3"}}});
    play(30);
    EXPECT_EQ(chainLines(), std::vector<std::string>{"Could not resolve all Firebase dependencies: missing"});
    EXPECT_EQ(world->log().errorCount(), 1);
    EXPECT_FALSE(sdk->defaultApp()->analyticsCollection());
    EXPECT_FALSE(sdk->defaultApp()->reportUncaughtAsFatal());
    // The app pointer stays null when the dependencies are not available; the next test shows it
    // set to the default app.
    EXPECT_EQ(manager()->app.load(), nullptr);
    EXPECT_EQ(OV_GlobalRef::AD_INTERVAL, 0);
}

TEST_F(RemoteConfigChain, WithoutNetworkTheChainStopsAfterFetching) {
    start({Status::Available, "", std::nullopt});
    play(60);
    EXPECT_EQ(chainLines(), kChainToFetch);
    EXPECT_TRUE(sdk->defaultApp()->analyticsCollection());
    EXPECT_TRUE(sdk->defaultApp()->reportUncaughtAsFatal());
    EXPECT_EQ(manager()->app.load(), sdk->defaultApp());
    EXPECT_EQ(OV_GlobalRef::AD_INTERVAL, 0);
    // The index is -1 until an interval has been handed over; other tests wait for it to change.
    EXPECT_EQ(OV_GlobalRef::current_interval_index, -1);
    EXPECT_EQ(world->log().errorCount(), 0);
}

TEST_F(RemoteConfigChain, AFetchedDocumentHandsItsValueOnTheMainThread) {
    // The second key holds a number, to show below that values are kept as text: 7 reads back as
    // "7".
    serveDocument(R"({"abl_sunpetal_diner": "3", "other_key": 7})");
    start({Status::Available, server->url("/remote-config"), std::nullopt});
    ASSERT_TRUE(play(600, [&] { return OV_GlobalRef::AD_INTERVAL != 0; }));
    std::vector<std::string> lines = chainLines();
    // Three lines follow the six of the chain: the fetch time, the text received and the interval
    // set from it. The size is asserted first because they are read by index.
    ASSERT_EQ(lines.size(), kChainToFetch.size() + 3);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), kChainToFetch);
    // The fetch time differs between runs, so only the start of the line is compared.
    EXPECT_TRUE(startsWith(lines[6], "Remote data loaded and ready (last fetch time ")) << lines[6];
    EXPECT_EQ(lines[7], "ad_interval from remote config = 3");
    EXPECT_EQ(lines[8], "ad_interval fixed = 3");
    EXPECT_EQ(OV_GlobalRef::AD_INTERVAL, 3);
    EXPECT_EQ(documentRequests.load(), 1);
    EXPECT_EQ(sdk->valueText("other_key"), "7");
}

TEST_F(RemoteConfigChain, AFetchWithoutTheKeyHandsTheDefault) {
    start({Status::Available, "", std::map<std::string, std::string>{{"some_other_key", "9"}}});
    // Waits on the index because the fetched map lacks the key and the interval to expect is not
    // one fixed number.
    ASSERT_TRUE(play(60, [&] { return OV_GlobalRef::current_interval_index != -1; }));
    EXPECT_TRUE(world->log().contains("ad_interval from remote config = 1-4"));
    // The default "1-4" is a range and the test does not fix which value comes out of it, so only
    // the bounds are checked.
    EXPECT_GE(OV_GlobalRef::AD_INTERVAL, 1);
    EXPECT_LE(OV_GlobalRef::AD_INTERVAL, 4);
}

TEST_F(RemoteConfigChain, AnUnparsableValueLeavesPacingOffAndSkipsTheCallback) {
    const struct {
        const char* value;
        int interval;
        int callbacks;
        // Each value is handed over twice, by the chain and by the extra fetch below, so one error
        // per hand-off makes 2 for "abc" and "5-". The good value runs the callback once because
        // only the extra fetch passes one.
        int errors;
    } cases[] = {{"abc", 0, 0, 2}, {"5-", 0, 0, 2}, {"2", 2, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        start({Status::Available, "", std::map<std::string, std::string>{{"abl_sunpetal_diner", c.value}}});
        const std::string handed = std::string("ad_interval from remote config = ") + c.value;
        // The chain's own hand-off has to finish first, so that the second line awaited below can
        // only come from the extra fetch.
        ASSERT_TRUE(play(60, [&] { return world->log().contains(handed); }));
        // Again with a callback (the 15-minute cache answers the fetch): it runs only after a
        // successful hand-off.
        int callbacks = 0;
        manager()->FetchRemoteConfig([&] { ++callbacks; });
        ASSERT_TRUE(play(60, [&] { return world->log().count(handed) == 2; }));
        // A few more frames give a callback that must not run the chance to show itself.
        play(5);
        EXPECT_EQ(callbacks, c.callbacks);
        EXPECT_EQ(OV_GlobalRef::AD_INTERVAL, c.interval);
        EXPECT_EQ(world->log().errorCount(), c.errors);
        EXPECT_EQ(sdk->fetchesMade(), 1);
        // Same order as TearDown. Without it the next value would start with the interval, index
        // and log of this one.
        sdk->waitForWorkers();
        world.reset();
        sdk.reset();
        rest.reset();
        reset();
    }
}

TEST_F(RemoteConfigChain, FailedOrPendingFetchesStopSilently) {
    for (auto status : {RemoteConfigSdk::FetchStatus::Failure, RemoteConfigSdk::FetchStatus::Pending}) {
        SCOPED_TRACE(static_cast<int>(status));
        start({Status::Available, "", std::map<std::string, std::string>{{"abl_sunpetal_diner", "3"}}});
        // Set before the first frame is played, so it is in place when the chain makes its fetch.
        sdk->steerFetch(status);
        play(60);
        // The list holds no "Remote data" line and no error line, which is what stopping silently
        // means here.
        EXPECT_EQ(chainLines(), kChainToFetch);
        EXPECT_EQ(OV_GlobalRef::AD_INTERVAL, 0);
        sdk->waitForWorkers();
        world.reset();
        sdk.reset();
        rest.reset();
        reset();
    }
}

TEST_F(RemoteConfigChain, AnUnreadableDocumentIsAFailedFetch) {
    // The document is valid JSON, but the value under the key is an array and cannot serve as
    // text.
    serveDocument(R"({"abl_sunpetal_diner": ["not", "text"]})");
    start({Status::Available, server->url("/remote-config"), std::nullopt});
    // The count alone is not enough, since it rises before the answer is sent; nothing pending
    // means the client is done with it too.
    ASSERT_TRUE(play(600, [&] { return documentRequests > 0 && rest->pending() == 0; }));
    play(10);
    EXPECT_EQ(sdk->fetchInfo().lastFetchStatus, RemoteConfigSdk::FetchStatus::Failure);
    EXPECT_EQ(OV_GlobalRef::AD_INTERVAL, 0);
    EXPECT_EQ(world->log().errorCount(), 1);
    // A failed fetch does not fall back to handing over the default, unlike a successful one that
    // lacks the key.
    EXPECT_FALSE(world->log().contains("ad_interval from remote config = 1-4"));
}

// Fetches asked again and again after a failure (as SyncRC could) reach the service only as the
// back-off allows: at least 3 s of wall time apart, doubling while the failures go on.
TEST_F(RemoteConfigChain, RepeatedFetchesAfterAFailureWaitForTheBackOff) {
    // Read by the handler on a server thread while the test changes it, hence atomic.
    std::atomic<bool> failing{true};
    server = std::make_unique<sp::test::TlsTestServer>();
    server->server().Get("/remote-config", [&](const httplib::Request&, httplib::Response& res) {
        ++documentRequests;
        if (failing) res.status = 500;
        else res.set_content(R"({"abl_sunpetal_diner": "2"})", "application/json");
    });
    server->start();
    // Dependencies missing: the chain stops before fetching, so only the fetches below are made.
    start({Status::Missing, server->url("/remote-config"), std::nullopt});
    double wall = 100.0;
    // The back-off follows this variable, so the test moves time by hand and frames played in
    // between do not shorten a wait.
    sdk->setWallClock([&wall] { return wall; });
    const auto fetchOnce = [&] {
        bool done = false;
        // A cache age of zero asks for new data, leaving the back-off as the only thing that can
        // hold a request back. The callback also runs for a throttled fetch, otherwise the wait
        // below would use up its frames.
        sdk->fetch(std::chrono::seconds(0), [&done] { done = true; });
        ASSERT_TRUE(play(600, [&] { return done; }));
    };
    // All twenty calls happen at wall time 100. The first reaches the server and fails; the other
    // 19 are throttled.
    for (int i = 0; i < 20; ++i) fetchOnce();
    EXPECT_EQ(documentRequests.load(), 1);
    EXPECT_EQ(sdk->fetchesThrottled(), 19);
    EXPECT_EQ(sdk->fetchInfo().lastFetchStatus, RemoteConfigSdk::FetchStatus::Failure);
    // At 103.0 the first wait is over, so this call goes out and fails as well.
    wall += 3.0;
    fetchOnce();
    EXPECT_EQ(documentRequests.load(), 2);
    wall += 2.9;  // the second failure's wait is at least 3 s
    fetchOnce();
    EXPECT_EQ(documentRequests.load(), 2);
    failing = false;
    // From 105.9 to 165.9, well past the second wait, and the server now answers with a document.
    wall += 60.0;
    fetchOnce();
    EXPECT_EQ(documentRequests.load(), 3);
    EXPECT_EQ(sdk->fetchInfo().lastFetchStatus, RemoteConfigSdk::FetchStatus::Success);
    fetchOnce();  // after a success nothing is throttled
    EXPECT_EQ(documentRequests.load(), 4);
    // The 19 calls at time 100 plus the one at 105.9.
    EXPECT_EQ(sdk->fetchesThrottled(), 20);
}

TEST_F(RemoteConfigChain, ASecondBootstrapRemovesItselfAndStartsNoSecondChain) {
    start({Status::Available, "", std::map<std::string, std::string>{{"abl_sunpetal_diner", "2"}}},
          [](sp::World& w) {
              addBootstrap(w);
              addBootstrap(w);
          });
    ASSERT_TRUE(play(60, [&] { return OV_GlobalRef::AD_INTERVAL == 2; }));
    // Waiting for the interval proves only that one chain ran; ten more frames let a second one
    // log its lines if it existed.
    play(10);
    EXPECT_EQ(world->world().findAll<FirebaseInit>().size(), 1u);
    EXPECT_EQ(world->log().count("[FirebaseLog]: initialized"), 1);
    EXPECT_EQ(world->log().count("ad_interval from remote config = 2"), 1);

    // A reload brings another copy; it removes itself too.
    world->world().loadScene(addBootstrap);
    // Gives the new copy time to start and remove itself. One bootstrap and still one
    // "initialized" line mean that the reload began no new chain.
    play(10);
    EXPECT_EQ(world->world().findAll<FirebaseInit>().size(), 1u);
    EXPECT_EQ(world->log().count("[FirebaseLog]: initialized"), 1);
}

TEST_F(RemoteConfigChain, SyncBeforeInitIsAnErrorAndSyncAfterItUsesTheCache) {
    start({Status::Missing, "", std::map<std::string, std::string>{{"abl_sunpetal_diner", "2"}}});
    play(5);
    // With dependencies missing the chain has stopped without initializing, so this call is
    // refused with a log line.
    FirebaseInit::instance->SyncRC();
    EXPECT_TRUE(world->log().contains("Do not use Firebase until it is properly initialized."));

    sdk->setDependencyStatus(Status::Available);
    // The second half needs a run that does initialize, so the first one is taken down completely,
    // its static state included.
    world.reset();
    sdk.reset();
    rest.reset();
    reset();
    start({Status::Available, "", std::map<std::string, std::string>{{"abl_sunpetal_diner", "2"}}});
    ASSERT_TRUE(play(60, [&] { return OV_GlobalRef::AD_INTERVAL == 2; }));
    FirebaseInit::instance->SyncRC();
    play(10);
    // One hand-off comes from the chain at start-up and one from SyncRC.
    EXPECT_EQ(world->log().count("ad_interval from remote config = 2"), 2);
    EXPECT_EQ(sdk->fetchesMade(), 1);  // the second fetch was answered by the 15-minute cache
}

// Step 4 of start-up races step 3: the interval may arrive before or after the ad network
// manager exists. Both orders end with pacing set and the manager made once.
TEST_F(RemoteConfigChain, TheIntervalAndTheAdLayerMayArriveInEitherOrder) {
    for (bool intervalFirst : {true, false}) {
        SCOPED_TRACE(intervalFirst ? "interval first" : "ad layer first");
        // The bridge is global and reset() does not touch it, so the default profile is put back
        // after the loop.
        sp::JavaBridge::global().useDesktopProfile("1.4.2");
        server = std::make_unique<sp::test::TlsTestServer>();
        // Whichever answer should come second is held back 0.6 s; the other is sent at once.
        const double documentDelay = intervalFirst ? 0.0 : 0.6;
        const double gameDataDelay = intervalFirst ? 0.6 : 0.0;
        server->server().Get("/remote-config", [this, documentDelay](const httplib::Request&, httplib::Response& res) {
            if (documentDelay > 0) server->waitForStop(documentDelay);
            res.set_content(R"({"abl_sunpetal_diner": "2"})", "application/json");
        });
        server->server().Get("/video_games/production/59", [this, gameDataDelay](const httplib::Request&, httplib::Response& res) {
            if (gameDataDelay > 0) server->waitForStop(gameDataDelay);
            res.set_content(R"({"game":[{"id":59}]})", "application/json");
        });
        server->start();
        // The address can be built only once the server has started and its port is known. reset()
        // clears it, so it is set again in each round.
        API_Manager::GAME_DATA_SERVER = "https://127.0.0.1:" + std::to_string(server->port());
        start({Status::Available, server->url("/remote-config"), std::nullopt}, [](sp::World& w) {
            w.createObject("AdPlay").addComponent<OV_AdPlay>();
            w.createObject("API_Manager").addComponent<API_Manager>();
            addBootstrap(w);
        });
        bool intervalSeenFirst = false, recorded = false;
        ASSERT_TRUE(play(2000, [&] {
            const bool interval = OV_GlobalRef::AD_INTERVAL == 2;
            // The instance is tested first because it can still be null in early frames.
            const bool layer = OV_AdPlay::instance && OV_AdPlay::instance->AdmobManager();
            // Records only the first frame in which either result is visible. If both appeared in
            // the same frame, intervalSeenFirst would stay false, so the interval-first round
            // needs a real gap between the answers.
            if (!recorded && (interval || layer)) {
                recorded = true;
                intervalSeenFirst = interval && !layer;
            }
            return interval && layer;
        }, /*holdForNetwork=*/false));  // the answers' real delays decide the order
        EXPECT_EQ(intervalSeenFirst, intervalFirst);
        EXPECT_EQ(OV_GlobalRef::current_interval_index, 2);
        // The line is expected once per round, showing that the later arrival does not make the
        // manager a second time.
        EXPECT_EQ(world->log().count("mapping admob event triggers to ima event triggers"), 1);
        sdk->waitForWorkers();
        world.reset();
        sdk.reset();
        rest.reset();
        // The server is replaced too, because its handlers carry the delays of this round.
        server.reset();
        reset();
    }
    sp::JavaBridge::global().useDesktopProfile(sp::JavaBridge::kDefaultVersionName);
}

}  // namespace
