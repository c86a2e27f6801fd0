// Sessions recorded and played again in-process: scripted touch input, the answers of the real
// local services over HTTPS (replayed with nothing listening), and a record changed by hand,
// which the replay leaves at the first frame checked after the change.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/GameSession.h"
#include "app/SessionReplay.h"
#include "bot/RunReport.h"
#include "engine/core/Log.h"
#include "engine/net/RestClient.h"
#include "engine/replay/ReplayPlayer.h"
#include "engine/replay/ReplayReader.h"
#include "engine/replay/ReplayRecorder.h"
#include "engine/replay/ReplayWriter.h"
#include "restaurant/PlayerController.h"
#include "services/SelfSignedCertificate.h"
#include "services/ServicesServer.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

// The report a session would print, with the wall clock left out.
std::string reportOf(GameSession& session, uint64_t seed) { return RunReport::collect(session.world(), 0.0, seed).toJson(); }

// Starts recording session into path, from what its store holds now.
void record(GameSession& session, const GameSession::Setup& setup, const std::string& path) {
    ReplayHeader header = makeReplayHeader(setup.seed, ReplaySetup{}, session.store());
    header.gameVersion = "test";
    header.checkPeriod = GameSession::kCheckPeriod;
    std::string error;
    auto writer = ReplayWriter::create(path, header, &error);
    ASSERT_TRUE(writer) << error;
    session.startRecording(std::move(writer));
}

ReplayRecord load(const std::string& path) {
    ReplayRecord r;
    ReplayReadError e;
    EXPECT_TRUE(ReplayReader::load(path, r, &e)) << e.message;
    return r;
}

struct Replayed {
    std::string report;
    int64_t divergedAt = -1;
    std::string why;
};

// Plays record into a new session built from setup (no bot) on a store holding its starting save.
Replayed replay(const ReplayRecord& record, GameSession::Setup setup) {
    Log::resetCounters();
    setup.autoplay = false;
    setup.savePath.reset();
    auto store = std::make_unique<PrefStore>();
    store->setEntries(saveEntries(record.header));
    GameSession session(setup, std::move(store));
    session.startReplay(record);
    while (session.replayer()->stepFrame()) {
    }
    return {reportOf(session, setup.seed), session.replayer()->divergedAt(), session.replayer()->divergence()};
}

bool hasLineStarting(const LogCapture& log, const std::string& prefix) {
    for (const std::string& line : log.texts())
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

// Drags from the middle of the screen in a new direction every two seconds, lifting in between.
void scriptedTouch(GameSession& session, int frames) {
    const glm::vec2 middle(270.f, 480.f);
    for (int f = 0; f < frames; ++f) {
        const int phase = f % 120;
        const float angle = static_cast<float>(f / 120) * 2.3f;
        const glm::vec2 offset(70.f * std::cos(angle), 70.f * std::sin(angle));
        if (phase == 0) session.input().pushPointerDown(middle);
        if (phase > 0 && phase < 100) session.input().pushPointerMove(middle + offset * (static_cast<float>(phase) / 100.f));
        if (phase == 100) session.input().pushPointerUp(middle + offset);
        session.step(1.f / 60.f);
    }
}

class ReplaySession : public ::testing::Test {
protected:
    void SetUp() override { Log::setEcho(false); }
    void TearDown() override {
        Log::setEcho(true);
        std::filesystem::remove_all(dir_);
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_ = test::makeTempDir();
};

TEST_F(ReplaySession, AScriptedTouchRunRecordedAndReplayedGivesTheSameReport) {
    GameSession::Setup setup;
    setup.seed = 11;
    setup.ads.startWithoutBackend = true;  // ads, their outcomes and their close presses in the record
    std::string recorded;
    glm::vec3 start{0.f}, end{0.f};
    {
        Log::resetCounters();
        auto store = std::make_unique<PrefStore>();
        store->setInt("MoneyAmount", 40);  // a starting save that is not empty
        GameSession session(setup, std::move(store));
        record(session, setup, file("touch.sprp"));
        start = session.world().findFirst<PlayerController>()->object().position();
        scriptedTouch(session, 90 * 60);
        end = session.world().findFirst<PlayerController>()->object().position();
        session.recorder()->finish();
        recorded = reportOf(session, setup.seed);
    }
    EXPECT_GT(glm::length(end - start), 1.f);  // the touches moved the cook
    const ReplayRecord record = load(file("touch.sprp"));
    EXPECT_TRUE(record.complete);
    EXPECT_EQ(record.frames.size(), 5400u);
    const Replayed again = replay(record, setup);
    EXPECT_EQ(again.divergedAt, -1) << again.why;
    EXPECT_EQ(again.report, recorded);
}

TEST_F(ReplaySession, AChangedInputIsFoundAtTheFirstCheckAfterIt) {
    GameSession::Setup setup;
    setup.seed = 12;
    {
        GameSession session(setup);
        record(session, setup, file("changed.sprp"));
        scriptedTouch(session, 30 * 60);
        session.recorder()->finish();
    }
    ReplayRecord record = load(file("changed.sprp"));
    // The drag of frames 600 to 700 goes the other way.
    for (size_t f = 600; f < 700; ++f)
        for (ReplayInput& e : record.frames[f].input) e.x = 540.f - e.x;
    const Replayed again = replay(record, setup);
    EXPECT_GE(again.divergedAt, 600);
    EXPECT_LT(again.divergedAt, 600 + 2 * static_cast<int64_t>(GameSession::kCheckPeriod));
    EXPECT_EQ(again.why, "the game's state differs from the recorded one");
}

// The settings panel's line and the developer key F9 save the running record as a bug report,
// which replays the session up to that moment.
TEST_F(ReplaySession, ABugReportOfARunningSessionReplaysItUpToThatMoment) {
    GameSession::Setup setup;
    setup.seed = 14;
    setup.autoplay = true;
    std::string error;
    {
        GameSession session(setup);
        EXPECT_FALSE(saveSessionBugReport(session, &error));
        EXPECT_EQ(error, "no bug report: this session is not being recorded");
    }
    std::string report, expected;
    {
        Log::resetCounters();
        GameSession session(setup);
        record(session, setup, file("prefs-session.sprp"));
        session.runFor(100.0);
        const std::optional<std::string> saved = saveSessionBugReport(session, &error);
        ASSERT_TRUE(saved) << error;
        report = *saved;
        expected = reportOf(session, setup.seed);
        session.runFor(120.0);  // the session goes on; the report keeps what was
    }
    EXPECT_EQ(std::filesystem::path(report).parent_path(), dir_);
    EXPECT_EQ(std::filesystem::path(report).filename().string().rfind("bug-report-", 0), 0u);
    const ReplayRecord record = load(report);
    EXPECT_FALSE(record.complete);
    EXPECT_EQ(record.frames.size(), 6000u);
    const Replayed again = replay(record, setup);
    EXPECT_EQ(again.divergedAt, -1) << again.why;
    EXPECT_EQ(again.report, expected);
}

// The real services over HTTPS: the answers (game data, the IP, the remote-config document) come
// at frames that depend on the network; the replay, with the services gone, has them at the same.
TEST_F(ReplaySession, NetworkAnswersAreReplayedWithoutTheNetwork) {
    const std::string cert = file("cert.pem"), key = file("key.pem");
    std::string error;
    ASSERT_TRUE(SelfSignedCertificate{}.write(cert, key, &error)) << error;
    auto server = std::make_unique<ServicesServer>(ServicesServer::Config{cert, key, SUNPETAL_SERVICES_DATA, 0});
    ASSERT_TRUE(server->start(&error)) << error;
    const std::string base = "https://127.0.0.1:" + std::to_string(server->port());
    GameSession::Setup setup;
    setup.seed = 13;
    setup.autoplay = true;
    setup.services.deviceService = base;
    setup.services.gameDataServer = base;
    setup.services.caFile = cert;
    setup.remoteConfig.url = base + "/remote-config";
    std::string recorded;
    {
        Log::resetCounters();
        LogCapture log;
        GameSession session(setup);
        record(session, setup, file("online.sprp"));
        // Frames with short pauses while answers are on their way, then bot play.
        for (int i = 0; i < 3000 && !log.contains("[ADMOB]: Requesting AppOpen ad."); ++i) {
            session.step(1.f / 60.f);
            if (session.rest().pending() > 0) session.rest().waitForFinished(5.0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(hasLineStarting(log, "ggd parsed: "));
        session.runFor(session.world().time().time + 240.0);
        session.recorder()->finish();
        recorded = reportOf(session, setup.seed);
    }
    server.reset();
    const ReplayRecord record = load(file("online.sprp"));
    size_t answers = 0;
    for (const ReplayFrame& f : record.frames) answers += f.answers.size();
    EXPECT_GE(answers, 4u);  // the IP, the game data, the identifier upload, the remote-config document
    LogCapture log;
    const Replayed again = replay(record, setup);
    EXPECT_EQ(again.divergedAt, -1) << again.why;
    EXPECT_EQ(again.report, recorded);
    EXPECT_TRUE(hasLineStarting(log, "ggd parsed: "));
    EXPECT_EQ(recorded.find("\"banners_loaded\": 0,"), std::string::npos);  // the document started the ads
}

}  // namespace
}  // namespace sp
