/*
 * Feeds hand-made desktop events to the input bridge and checks what reaches the input, the world,
 * the audio device and the preference store. Pointer and key events show up in the input after its
 * next beginFrame, so those tests alternate forward() and beginFrame(). Pause, resume and resize
 * are checked straight after forward(), without a frame. For the store, a second SQLite connection
 * reads the file to see what has really been committed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sqlite3.h>
#include <unistd.h>

#include "engine/audio/AudioDevice.h"
#include "engine/platform/sdl2/DesktopInputBridge.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"

namespace sp {
namespace {

// Fills just the fields an event type needs; the rest keep their defaults. The size of a resize
// event has to be set afterwards.
DesktopEvent ev(DesktopEvent::Type t, glm::vec2 p = {}, std::string key = {}) {
    DesktopEvent e;
    e.type = t;
    e.position = p;
    e.key = std::move(key);
    return e;
}

TEST(DesktopInputBridge, PointerAndKeysReachInputInOrder) {
    World world;
    Input input;
    world.setInput(&input);
    const std::vector<DesktopEvent> events = {ev(DesktopEvent::Type::PointerDown, {10, 20}),
                                              ev(DesktopEvent::Type::PointerMove, {30, 40}),
                                              ev(DesktopEvent::Type::KeyDown, {}, "m"),
                                              ev(DesktopEvent::Type::KeyDown, {}, "escape"),
                                              ev(DesktopEvent::Type::KeyDown, {}, "left shift")};
    // True means the program goes on; a batch with a quit event returns false.
    EXPECT_TRUE(DesktopInputBridge::forward(events, input, &world));
    input.beginFrame(world);
    EXPECT_TRUE(input.pointerDown());
    EXPECT_TRUE(input.pointerHeld());
    // The press came at (10, 20), but the move in the same batch followed it, so the frame sees
    // the later position while still reporting the press.
    EXPECT_EQ(input.pointerPosition(), glm::vec2(30, 40));
    EXPECT_TRUE(input.keyDown(Key::M));
    EXPECT_TRUE(input.keyDown(Key::Escape));
    EXPECT_FALSE(input.keyDown(Key::P));

    DesktopInputBridge::forward({ev(DesktopEvent::Type::PointerUp, {31, 41})}, input, &world);
    input.beginFrame(world);
    EXPECT_TRUE(input.pointerUp());
    // The release counts as up for this frame and ends the hold at once.
    EXPECT_FALSE(input.pointerHeld());
}

TEST(DesktopInputBridge, FocusPausesAndResumesTheWorldAndQuitStops) {
    World world;
    Input input;
    DesktopInputBridge::forward({ev(DesktopEvent::Type::Pause)}, input, &world);
    EXPECT_TRUE(world.paused());
    DesktopInputBridge::forward({ev(DesktopEvent::Type::Resume)}, input, &world);
    EXPECT_FALSE(world.paused());
    DesktopEvent resized = ev(DesktopEvent::Type::Resized);
    resized.size = {720, 1280};
    // The resize comes before the quit in one batch and must still take effect, as the screen size
    // below shows.
    EXPECT_FALSE(DesktopInputBridge::forward({resized, ev(DesktopEvent::Type::Quit)}, input, &world));
    EXPECT_EQ(input.screenSize(), glm::vec2(720, 1280));
}

/// What another process would read from the store file: the value of key, or -1.
long long storedInt(const std::string& path, const char* key) {
    sqlite3* db = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
            // SQLITE_STATIC makes SQLite keep the pointer without a copy, which holds because key
            // outlives the statement.
            sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int64(st, 0);
        }
        // Also reached when preparing failed; st is null then, and finalizing null does nothing.
        sqlite3_finalize(st);
    }
    // Closed even after a failed open, because SQLite may hand out a handle in that case too.
    sqlite3_close(db);
    return value;
}

/// Records whether the output was paused.
class PausableAudio : public NullAudioDevice {
public:
    void setPaused(bool p) override { paused = p; }
    bool paused = false;
};

TEST(DesktopInputBridge, GoingToTheBackgroundStopsSoundAndCommitsTheStore) {
    // The process id keeps test runs at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("bridge-" + std::to_string(::getpid()) + ".db");
    World world;
    Input input;
    PausableAudio audio;
    {
        PrefStore store(path.string());
        world.setInput(&input);
        world.setAudio(&audio);
        world.setPrefs(&store);
        store.setInt("MoneyAmount", 77);  // changed outside a frame, not yet committed
        DesktopInputBridge::forward({ev(DesktopEvent::Type::Pause)}, input, &world);
        EXPECT_TRUE(world.paused());
        EXPECT_TRUE(audio.paused);
        // Read while the store is still open, so the value must have been committed by the pause
        // and not by the store's destruction.
        EXPECT_EQ(storedInt(path.string(), "MoneyAmount"), 77) << "not in the file";
        DesktopInputBridge::forward({ev(DesktopEvent::Type::Resume)}, input, &world);
        EXPECT_FALSE(world.paused());
        EXPECT_FALSE(audio.paused);
        // The world outlives the store, so it has to let go of the pointer before the scope ends.
        world.setPrefs(nullptr);
    }
    // Runs after the store is gone. SQLite's "-wal" and "-shm" side files may not exist, and
    // removing a missing file is no error.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
}

TEST(DesktopInputBridge, ACancelledPointerIsUpButMarkedCancelled) {
    World world;
    Input input;
    DesktopInputBridge::forward({ev(DesktopEvent::Type::PointerDown, {5, 5})}, input, &world);
    // A frame begins between press and cancel, so the pointer is truly held when the cancel
    // arrives.
    input.beginFrame(world);
    DesktopInputBridge::forward({ev(DesktopEvent::Type::PointerCancel, {6, 6})}, input, &world);
    input.beginFrame(world);
    EXPECT_TRUE(input.pointerUp());
    EXPECT_TRUE(input.pointerCancelled());
    EXPECT_FALSE(input.pointerHeld());
    // A cancel with nothing held changes nothing; a plain lift is not a cancel.
    DesktopInputBridge::forward({ev(DesktopEvent::Type::PointerCancel, {6, 6})}, input, &world);
    // This frame also has to drop the up of the frame before, which lasts for one frame.
    input.beginFrame(world);
    EXPECT_FALSE(input.pointerUp());
    DesktopInputBridge::forward({ev(DesktopEvent::Type::PointerDown, {5, 5})}, input, &world);
    input.beginFrame(world);
    DesktopInputBridge::forward({ev(DesktopEvent::Type::PointerUp, {5, 5})}, input, &world);
    input.beginFrame(world);
    EXPECT_TRUE(input.pointerUp());
    EXPECT_FALSE(input.pointerCancelled());
}

}  // namespace
}  // namespace sp
