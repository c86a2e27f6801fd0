#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <sqlite3.h>

#include "app/GameSession.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

PlatformEvent ev(PlatformEvent::Type t, glm::vec2 p = {}) {
    PlatformEvent e;
    e.type = t;
    e.position = p;
    return e;
}

/// What another process would read from the store file: the value of key, or -1.
long long storedInt(const std::string& path, const char* key) {
    sqlite3* db = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

/// Records whether the output was paused.
class PausableAudio : public NullAudioDevice {
public:
    void setPaused(bool p) override { paused = p; }
    bool paused = false;
};

// The window going to the background stops game time and sound and puts what changed since the
// last frame into the file at once (a kill in the background loses nothing); coming back starts
// them again. Pointer and size reach input; a close request ends the loop.
TEST(SessionBackground, PausesSoundAndCommitsTheStoreThenResumes) {
    const auto dir = test::makeTempDir();
    Log::setEcho(false);
    const std::string path = (dir / "prefs.db").string();
    {
        PausableAudio audio;
        GameSession::Setup setup;
        setup.savePath = path;
        setup.audio = &audio;
        GameSession session(setup);
        session.step(1.f / 60.f);
        session.store().setInt("MoneyAmount", 77);  // changed outside a frame, not yet committed
        EXPECT_NE(storedInt(path, "MoneyAmount"), 77);
        EXPECT_TRUE(session.handleWindowEvents({ev(PlatformEvent::Type::Pause)}));
        EXPECT_TRUE(session.world().paused());
        EXPECT_TRUE(audio.paused);
        EXPECT_EQ(storedInt(path, "MoneyAmount"), 77) << "not in the file";
        EXPECT_TRUE(session.handleWindowEvents({ev(PlatformEvent::Type::Resume)}));
        EXPECT_FALSE(session.world().paused());
        EXPECT_FALSE(audio.paused);

        PlatformEvent resized = ev(PlatformEvent::Type::Resized);
        resized.size = {720, 1280};
        EXPECT_FALSE(session.handleWindowEvents({resized, ev(PlatformEvent::Type::PointerDown, {10, 20}),
                                                 ev(PlatformEvent::Type::Quit)}));
        EXPECT_EQ(session.input().screenSize(), glm::vec2(720, 1280));
        EXPECT_FALSE(session.world().paused());
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sp
