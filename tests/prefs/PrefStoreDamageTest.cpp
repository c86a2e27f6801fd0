#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "support/TempFolder.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "RawFile.h"

namespace sp {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

// A healthy store file of many pages, closed cleanly (its WAL folded back into it).
std::string healthyStoreBytes(const std::string& path) {
    {
        PrefStore store(path);
        for (int i = 0; i < 400; ++i) store.setString("key" + std::to_string(i), std::string(100, 'v'));
        store.commitFrame();
    }
    std::string bytes = readBytes(path);
    std::filesystem::remove(path);
    return bytes;
}

struct Damage {
    const char* name;
    std::string (*bytes)(const std::string& scratchPath);
    friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
};

const Damage kDamages[] = {
    {"garbage bytes", [](const std::string&) { return std::string(5000, '\x5a') + "not a database"; }},
    {"truncated database",
     [](const std::string& scratch) {
         std::string bytes = healthyStoreBytes(scratch);
         return bytes.substr(0, bytes.size() / 2);
     }},
    {"truncated inside the header", [](const std::string& scratch) { return healthyStoreBytes(scratch).substr(0, 60); }},
};

class PrefStoreDamageTest : public ::testing::TestWithParam<Damage> {
protected:
    TempFolder dir;
    std::string path = dir.file("prefs.db");
};

TEST_P(PrefStoreDamageTest, DamagedFileIsMovedAsideAndStoreStartsEmpty) {
    const std::string damaged = GetParam().bytes(dir.file("scratch.db"));
    ASSERT_GT(damaged.size(), 0u);
    writeBytes(path, damaged);
    writeBytes(path + "-wal", "stale wal");
    writeBytes(path + "-shm", "stale shm");

    LogCapture log;
    {
        PrefStore store(path);
        const std::string moved = store.movedAsidePath();
        ASSERT_NE(moved, "");
        ASSERT_EQ(log.errorCount(), 1);
        const std::string& line = log.lines()[0].text;
        EXPECT_NE(line.find(path), std::string::npos) << line;
        EXPECT_NE(line.find(moved), std::string::npos) << line;

        EXPECT_TRUE(readBytes(moved) == damaged) << "the moved file differs";  // byte for byte
        EXPECT_EQ(readBytes(moved + "-wal"), "stale wal");
        // The -shm file is SQLite's scratch index of the WAL and may be rewritten while opening.
        EXPECT_TRUE(std::filesystem::exists(moved + "-shm"));
        EXPECT_FALSE(std::filesystem::exists(path + "-wal") && readBytes(path + "-wal") == "stale wal");

        EXPECT_FALSE(store.hasKey("key1"));
        store.setInt("MoneyAmount", 8);
        store.commitFrame();
    }
    // The fresh store at the original path works.
    PrefStore store(path);
    EXPECT_EQ(store.getInt("MoneyAmount"), 8);
    EXPECT_EQ(store.movedAsidePath(), "");
    EXPECT_EQ(log.errorCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Damages, PrefStoreDamageTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name) if (c == ' ') c = '_';
                             return name;
                         });

TEST(PrefStoreDamage, SecondDamageDoesNotOverwriteTheFirst) {
    TempFolder dir;
    const std::string path = dir.file("prefs.db");
    LogCapture log;
    writeBytes(path, std::string(3000, 'A'));
    std::string first;
    { first = PrefStore(path).movedAsidePath(); }
    writeBytes(path, std::string(3000, 'B'));
    std::string second;
    { second = PrefStore(path).movedAsidePath(); }

    ASSERT_NE(first, "");
    ASSERT_NE(second, "");
    EXPECT_NE(first, second);
    EXPECT_EQ(readBytes(first), std::string(3000, 'A'));
    EXPECT_EQ(readBytes(second), std::string(3000, 'B'));
    EXPECT_EQ(log.errorCount(), 2);
}

// A schema row whose type text was damaged ("tAble") still names the table for SQLite, and
// integrity_check passes: the save's values are played, not taken for a new, empty save (which
// would show the player nothing of their progress, every start).
TEST(PrefStoreDamage, ASchemaRowWithADamagedTypeTextStillLoadsTheSave) {
    TempFolder dir;
    const std::string path = dir.file("prefs.db");
    {
        PrefStore store(path);
        store.setInt("MoneyAmount", 1234);
        store.setString("Sound", "off");
        store.commitFrame();
    }
    ASSERT_EQ(test::rawExec(path, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET type = 'tAble' WHERE name = "
                                  "'prefs'; PRAGMA writable_schema = OFF;"),
              "");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        PrefStore store(path);
        EXPECT_FALSE(store.refused());
        EXPECT_EQ(store.getInt("MoneyAmount"), run == 0 ? 1234 : 77);
        EXPECT_EQ(store.getString("Sound"), "off");
        store.setInt("MoneyAmount", 77);
        store.commitFrame();
    }
}

// Two stores (two copies of the game) wait for the lock on the same damaged save; the first to
// get it moves the file aside and starts a new one. The second must then find the new file
// taken, never open it as well.
TEST(PrefStoreDamage, TwoStoresMeetingADamagedSaveNeverBothOpenIt) {
    TempFolder dir;
    const std::string path = dir.file("prefs.db");
    const std::string damaged(5000, '\x5a');
    writeBytes(path, damaged);
    LogCapture log;
    // Holding the lock here makes both stores queue up on the damaged file, whatever their pace.
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::optional<PrefStore> stores[2];
    std::thread first([&] { stores[0].emplace(path); });
    std::thread second([&] { stores[1].emplace(path); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(holder);
    first.join();
    second.join();

    const int opened = (stores[0]->refused() ? 0 : 1) + (stores[1]->refused() ? 0 : 1);
    ASSERT_EQ(opened, 1) << stores[0]->refusal() << " / " << stores[1]->refusal();
    PrefStore& winner = stores[0]->refused() ? *stores[1] : *stores[0];
    const PrefStore& loser = stores[0]->refused() ? *stores[0] : *stores[1];
    EXPECT_EQ(loser.refusal(), "another copy of the game is using " + path);
    ASSERT_NE(winner.movedAsidePath(), "");
    EXPECT_TRUE(readBytes(winner.movedAsidePath()) == damaged);
    winner.setInt("MoneyAmount", 9);
    winner.commitFrame();
    stores[0].reset();
    stores[1].reset();
    PrefStore after(path);
    EXPECT_EQ(after.getInt("MoneyAmount"), 9);
}

TEST(PrefStoreDamage, AnEmptyPathIsRefused) {
    TempFolder dir;
    LogCapture log;
    PrefStore store("");
    EXPECT_TRUE(store.refused());
    EXPECT_EQ(log.errorCount(), 1);
    store.setInt("MoneyAmount", 4);
    store.commitFrame();
    EXPECT_EQ(store.getInt("MoneyAmount"), 4);
}

TEST(PrefStoreDamage, UnusablePathFallsBackToMemory) {
    TempFolder dir;
    // A plain file where the parent folder should be: nothing can be created below it.
    writeBytes(dir.file("blocker"), "x");
    const std::string path = dir.file("blocker/prefs.db");
    LogCapture log;
    PrefStore store(path);
    EXPECT_EQ(log.errorCount(), 1);
    store.setInt("MoneyAmount", 4);
    store.commitFrame();
    EXPECT_EQ(store.getInt("MoneyAmount"), 4);
    EXPECT_EQ(log.errorCount(), 1);
    EXPECT_EQ(readBytes(dir.file("blocker")), "x");
}

}  // namespace
}  // namespace sp
