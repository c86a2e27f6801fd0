// The shipped restaurant started again on a save, and reloaded: everything bought works at once.
#include <gtest/gtest.h>

#include <optional>

#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "audio_diag/Devlogger.h"
#include "audio_diag/OVAudioManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiTextElement.h"
#include "restaurant/GameManager.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"
#include "restaurant/Waiter.h"
#include "restaurant/WaiterSpawner.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

constexpr float kFrame = 1.f / 60.f;

GameSession::Setup setup(const std::optional<std::string>& save, bool developerKeys = false) {
    GameSession::Setup s;
    s.savePath = save;
    // A fixed seed keeps the customers' choices the same from run to run.
    s.seed = 5;
    s.scene.developerKeys = developerKeys;
    return s;
}

/// Steps up to `seconds` and tells whether every active table was claimed by a customer in that
/// time (and how many tables are active).
struct Claims {
    size_t tables = 0;
    size_t claimed = 0;
};
// Plays 60 frames for each second, so 10 s is 600 steps, and looks at the tables after every one.
// A table counts once it has been full at any moment, even if its customer has left by the end.
Claims claimsWithin(GameSession& session, double seconds) {
    std::set<const Table*> claimed;
    Claims c;
    for (int f = 0; f < static_cast<int>(seconds * 60.0); ++f) {
        session.step(kFrame);
        for (Table* t : session.world().findAll<Table>())
            if (t->isFull) claimed.insert(t);
    }
    c.tables = session.world().findAll<Table>().size();
    // Only tables present at the end are counted. The collected pointers are compared and not
    // followed, so a table that vanished meanwhile does no harm.
    for (Table* t : session.world().findAll<Table>()) c.claimed += claimed.count(t);
    return c;
}

// A save to start from and what it must give. The rows add up: {3} alone leaves the 2 starting
// tables, {1, 2} adds 2, {4} adds 3 and {6, 8} adds 4, which leaves 2 for points 5 and 7 to reach
// 13.
struct SavedGame {
    const char* what;
    std::vector<int> bought;  // srNo of the buy points bought in an earlier run
    int waiters;
    size_t tables;
};

class Resume : public ::testing::TestWithParam<SavedGame> {
protected:
    void SetUp() override {
        Log::setEcho(false);
        dir = test::makeTempDir();
        save = (dir / "prefs.db").string();
        // Local to SetUp, so the store is closed before a session opens the same file.
        PrefStore store(save);
        store.setInt("MoneyAmount", 1234);
        // Buy point 1, for example, is stored as "1Unlocked" with the text "True", not as a
        // number.
        for (int n : GetParam().bought) store.setString(std::to_string(n) + "Unlocked", "True");
        if (GetParam().waiters > 0) {
            store.setInt("9WaitersCount", GetParam().waiters);
            // The stored price grows with the waiters owned: 2 waiters give 50 x 3 = 150, and 5
            // give 300. Rows without waiters leave both keys unset.
            store.setInt("9WaiterSpawnerBuyAmount", 50 * (GetParam().waiters + 1));
        }
    }
    // The sessions live inside the test body, so they have let go of the save before its folder is
    // removed.
    void TearDown() override { std::filesystem::remove_all(dir); }
    void expectWhole(GameSession& session, const char* when) {
        SCOPED_TRACE(when);
        const Claims c = claimsWithin(session, 10.0);
        EXPECT_EQ(c.tables, GetParam().tables);
        EXPECT_EQ(c.claimed, c.tables) << "every bought table gets a customer within 10 s";
        EXPECT_EQ(static_cast<int>(session.world().findAll<Waiter>().size()), GetParam().waiters);
        GameManager* gm = session.world().findFirst<GameManager>();
        ASSERT_NE(gm, nullptr);
        // Nobody steers the cook here, so the saved sum has to come through unchanged: restoring
        // must not charge for purchases again.
        EXPECT_EQ(gm->collectedMoney, 1234);
    }
    std::filesystem::path dir;
    std::string save;
};

TEST_P(Resume, ARestartAndAReloadGiveEveryBoughtTableACustomerAndEveryWaiterWork) {
    for (int run = 0; run < 2; ++run) {  // the second start is on what the first one left
        // Destroyed at the end of each pass, so the second one reads the file as the first left
        // it.
        GameSession session(setup(save));
        expectWhole(session, run == 0 ? "first start" : "second start");
        session.world().requestReload();
        // The reload is only requested above; this step carries it out before the tables are
        // counted afresh.
        session.step(kFrame);
        expectWhole(session, "after a reload");
    }
    if (GetParam().waiters == 0) return;
    // The restored waiters serve on their own: nobody steers the cook.
    GameSession session(setup(save));
    // The statistics are shared by the whole process and hold what the sessions above counted, so
    // they are cleared before the measured run.
    RunStats::get().reset();
    session.runFor(180.0);
    EXPECT_GE(RunStats::get().dishesServedWaiters, 3);
}

INSTANTIATE_TEST_SUITE_P(SavedGames, Resume,
                         ::testing::Values(SavedGame{"tables 3 and 4", {1, 2}, 0, 4},
                                           SavedGame{"the station with 2 waiters", {3}, 2, 2},
                                           SavedGame{"the garden room without table 8", {4}, 0, 5},
                                           SavedGame{"the sun terrace with table 13, not 12", {6, 8}, 0, 6},
                                           SavedGame{"everything with 5 waiters", {1, 2, 3, 4, 5, 6, 7, 8}, 5, 13}),
                         [](const auto& info) {
                             // Test names allow only letters, digits and underscores, so "tables 3
                             // and 4" becomes "tables_3_and_4".
                             std::string n = info.param.what;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(ShippedScene, TheMusicManagerAndTheDeveloperLogExistAndSurviveAReload) {
    Log::setEcho(false);
    for (bool keys : {false, true}) {
        SCOPED_TRACE(keys ? "developer keys on" : "developer keys off");
        GameSession session(setup(std::nullopt, keys));
        session.step(kFrame);
        using ORVETH::OV::OVAudioManager;
        // Both pointers are kept as the identity to compare with after each reload.
        OVAudioManager* music = OVAudioManager::instance;
        Devlogger* logger = Devlogger::instance;
        ASSERT_NE(music, nullptr);
        ASSERT_NE(logger, nullptr);
        EXPECT_TRUE(music->aSourceMusic.alive());
        EXPECT_TRUE(music->aSourceSFX.alive());
        // Music and effects need separate sources, so that one does not take over the other's
        // channel.
        EXPECT_NE(music->aSourceMusic.get(), music->aSourceSFX.get());
        SceneObject* toggle = session.world().findObject("LogToggle");
        EXPECT_EQ(toggle != nullptr, keys) << "the log's button only with developer keys";
        if (keys) {
            ASSERT_NE(logger->msg.get(), nullptr);
            // The panel starts hidden; the click below has to open it and change the button's
            // caption.
            EXPECT_FALSE(logger->msg->object().activeInHierarchy());
            UiButtonElement* button = toggle->getComponent<UiButtonElement>();
            ASSERT_NE(button, nullptr);
            // Calls the handler directly, so no pointer input or layout is involved.
            button->onClick();
            EXPECT_TRUE(logger->msg->object().activeInHierarchy());
            EXPECT_EQ(logger->buttonText->text, "Close Log");
            Devlogger::Log("hello", false);
            EXPECT_EQ(logger->msg->text, "hello");
        } else {
            Devlogger::Log("nobody sees this", false);  // no panel: nothing happens
        }
        // Repeated three times because a copy left behind by each reload would pile up, and the
        // counts below would then exceed 1.
        for (int reload = 0; reload < 3; ++reload) {
            session.world().requestReload();
            session.step(kFrame);
            session.step(kFrame);
            EXPECT_EQ(OVAudioManager::instance, music) << "the same manager after a reload";
            EXPECT_EQ(Devlogger::instance, logger) << "the same log after a reload";
            EXPECT_EQ(session.world().findAll<OVAudioManager>().size(), 1u);
            EXPECT_EQ(session.world().findAll<Devlogger>().size(), 1u);
        }
        if (keys) {
            EXPECT_EQ(logger->msg->text, "hello") << "the log keeps its text across reloads";
        }
    }
}

TEST(ShippedScene, AHeadlessGameKeepsNoRecordOfItsSoundsUnlessAsked) {
    Log::setEcho(false);
    GameSession::Setup s = setup(std::nullopt);
    // The bot has to play, otherwise nobody would serve or collect and the second half could stay
    // silent.
    s.autoplay = true;
    GameSession session(s);
    session.runFor(60.0);
    EXPECT_TRUE(session.nullAudio().events().empty()) << "a long run would hold a growing record";
    // Recording is switched on in the running session, so only sounds from the next 120 s can
    // satisfy the last check.
    session.nullAudio().setRecording(true);
    session.runFor(120.0);
    EXPECT_FALSE(session.nullAudio().played().empty()) << "the bot's play makes sounds a test can see";
}

}  // namespace
}  // namespace sp
