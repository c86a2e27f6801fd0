// The save file as a careful user meets it, through the real binary: things at the save path
// that are not save files, healthy saves that cannot be written, a second copy of the game, a
// save locked by another program, an orphaned journal. Whatever happens, nothing already saved
// changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "support/GameProcess.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

namespace fs = std::filesystem;
using test::GameProcess;
using test::listFolder;
using test::readBytes;

// A save holding MoneyAmount = money, in WAL or rollback-journal mode, closed cleanly.
void makeSave(const std::string& path, int money, bool wal) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql = std::string("PRAGMA journal_mode=") + (wal ? "WAL" : "DELETE") +
                            "; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
                            "INSERT INTO prefs VALUES('MoneyAmount', " +
                            std::to_string(money) + ");";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

using test::has;
using test::lastLineJson;

class SaveFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::makeTempDir().string();
        // Children may run as "nobody": the folder must be theirs to use.
        fs::permissions(dir, fs::perms::all);
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    void giveToChild(const std::string& path) {
        ASSERT_EQ(::chown(path.c_str(), GameProcess::childUid(), GameProcess::childGid()), 0);
    }

    std::string dir;
};

// ---- Not a save file -------------------------------------------------------------------------

struct NotASave {
    const char* name;
    const char* kind;  ///< words the error line uses
    std::string (*make)(const std::string& dir);
};

const NotASave kNotSaves[] = {
    {"directory", "is a directory",
     [](const std::string& d) {
         fs::create_directory(d + "/Documents");
         return d + "/Documents";
     }},
    {"fifo", "is a FIFO",
     [](const std::string& d) {
         ::mkfifo((d + "/pipe").c_str(), 0644);
         return d + "/pipe";
     }},
    {"symlink to a directory", "is a directory",
     [](const std::string& d) {
         fs::create_directory(d + "/real");
         fs::create_directory_symlink(d + "/real", d + "/link");
         return d + "/link";
     }},
    {"socket", "is a socket",
     [](const std::string& d) {
         const std::string path = d + "/sock";
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         path.copy(addr.sun_path, sizeof addr.sun_path - 1);
         ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
         ::close(fd);
         return path;
     }},
    {"device", "is a device", [](const std::string&) { return std::string("/dev/null"); }},
};

TEST_F(SaveFile, WhatIsNotASaveFileIsNeverOpenedMovedOrReplaced) {
    for (const NotASave& c : kNotSaves) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make(dir);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const auto names = listFolder(dir);
        const auto r = GameProcess::run({"--headless", "--seconds", "1", "--save", path});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(has(r.err, path + " " + c.kind)) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(listFolder(dir), names);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
}

// ---- Healthy but not writable ----------------------------------------------------------------

struct Unwritable {
    const char* name;
    bool wal;
    bool readOnlyFolder;  ///< else the file itself is read-only
};

const Unwritable kUnwritable[] = {
    {"read-only file, WAL", true, false},
    {"read-only file, rollback journal", false, false},
    {"read-only folder, WAL", true, true},
    {"read-only folder, rollback journal", false, true},
};

TEST_F(SaveFile, AHealthySaveThatCannotBeWrittenIsPlayedAndKept) {
    for (const Unwritable& c : kUnwritable) {
        SCOPED_TRACE(c.name);
        const std::string folder = file(std::string("case-") + (c.wal ? "w" : "d") + (c.readOnlyFolder ? "f" : "r"));
        fs::create_directory(folder);
        const std::string save = folder + "/prefs.db";
        makeSave(save, 37, c.wal);
        giveToChild(save);
        ::chmod(save.c_str(), c.readOnlyFolder ? 0644 : 0444);
        ::chmod(folder.c_str(), c.readOnlyFolder ? 0555 : 0777);
        const std::string bytes = readBytes(save);
        const auto r = GameProcess::run(
            {{"--headless", "--seconds", "2", "--seed", "3", "--save", save, "--report"}, {}, true});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lastLineJson(r.out)["money"], 37) << r.out;
        EXPECT_TRUE(has(r.err, save + " cannot be written")) << r.err;
        EXPECT_TRUE(has(r.err, "progress is not being saved")) << r.err;
        EXPECT_FALSE(has(r.err, "moved it to")) << r.err;
        EXPECT_EQ(readBytes(save), bytes);
        // Nothing beside it either: no -wal or -shm file that a later writer could not open.
        EXPECT_EQ(listFolder(folder), std::vector<std::string>{"prefs.db"});
    }
}

TEST_F(SaveFile, AReadOnlyFolderWithoutASaveGivesAnUnsavedGameThatSaysSo) {
    const std::string folder = file("ro");
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    const auto r = GameProcess::run({{"--headless", "--seconds", "1", "--save", folder + "/prefs.db"}, {}, true});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.err, "progress is not being saved")) << r.err;
    EXPECT_TRUE(listFolder(folder).empty());
}

// ---- One game per save -----------------------------------------------------------------------

TEST_F(SaveFile, ASecondCopyOnTheSameSaveExitsWithTwoAndWritesNothing) {
    const std::string save = file("prefs.db");
    makeSave(save, 37, true);
    GameProcess first({{"--headless", "--save", save, "--report"}, {}, false});
    // The first copy holds the save once it is open; wait for that.
    for (int i = 0; i < 200 && !fs::exists(save + "-wal"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto start = std::chrono::steady_clock::now();
    const auto second = GameProcess::run({"--headless", "--seconds", "1", "--save", save, "--report"});
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(second.status, 2);
    EXPECT_TRUE(has(second.err, "another copy of the game is using " + save)) << second.err;
    EXPECT_EQ(second.out, "");
    // It waited for the lock before giving up (only a copy that does not wait can fail this; a
    // slow machine cannot), and it gave up: it has ended with status 2 while the first still runs.
    EXPECT_GE(waited, 2.5);
    first.signal(SIGINT);
    const auto r = first.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lastLineJson(r.out)["money"], 37);
    EXPECT_EQ(listFolder(dir), std::vector<std::string>{"prefs.db"});  // nothing moved aside
}

// Another program holds SQLite's exclusive lock on the save: for 1.5 s (the game waits and
// plays on the saved state), and for good (the game gives up with status 2).
TEST_F(SaveFile, ASaveLockedByAnotherProgramIsWaitedForThenRefused) {
    for (const double hold : {1.5, -1.0}) {
        SCOPED_TRACE(hold);
        const std::string save = file(hold > 0 ? "short.db" : "long.db");
        makeSave(save, 37, false);
        const std::string bytes = readBytes(save);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(save.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        GameProcess game({{"--headless", "--seconds", "1", "--save", save, "--report"}, {}, false});
        if (hold > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(hold));
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        const auto r = game.wait();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        if (hold > 0) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(lastLineJson(r.out)["money"], 37);
        } else {
            EXPECT_EQ(r.status, 2);
            EXPECT_TRUE(has(r.err, save + " is locked by another program")) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(readBytes(save), bytes);
        }
        for (const auto& name : listFolder(dir)) EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
    }
}

// ---- Orphaned journals -----------------------------------------------------------------------

TEST_F(SaveFile, AJournalWithoutItsMainFileIsMovedAsideNotDeleted) {
    for (const char* suffix : {"-wal", "-journal"}) {
        SCOPED_TRACE(suffix);
        const std::string save = file(std::string("orphan") + suffix + ".db");
        const std::string journal = save + suffix;
        const std::string bytes = std::string(4096, '\x37') + "progress";
        test::writeBytes(journal, bytes);
        const auto r = GameProcess::run({"--headless", "--seconds", "1", "--save", save, "--report"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lastLineJson(r.out)["money"], 0);
        const auto line = r.err.substr(r.err.find(save + " cannot be used"));
        const auto to = line.find("moved it to ");
        ASSERT_NE(to, std::string::npos) << line;
        const std::string moved = line.substr(to + 12, line.find(' ', to + 12) - to - 12);
        EXPECT_TRUE(has(line, journal)) << line;
        EXPECT_EQ(moved.substr(moved.size() - std::string(suffix).size()), suffix);
        EXPECT_EQ(readBytes(moved), bytes);
    }
}

}  // namespace
}  // namespace sp

namespace sp {
namespace {

// The folder turns writable while the game plays on an unsaved session: saving resumes and what
// was played reaches the file.
TEST_F(SaveFile, SavingResumesWhenTheFolderBecomesWritable) {
    const std::string folder = file("later");
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    const std::string save = folder + "/prefs.db";
    GameProcess game({{"--headless", "--autoplay", "--seed", "2", "--save", save, "--report"}, {}, true});
    // The folder opens up only once the game has found it closed (a slow start must not see it open).
    EXPECT_TRUE(game.waitForError("progress is not being saved", 60.0));
    ::chmod(folder.c_str(), 0777);
    for (int i = 0; i < 100 && !fs::exists(save); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    game.signal(SIGINT);
    const auto r = game.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "progress is not being saved")) << r.err;
    ASSERT_TRUE(fs::exists(save));
    // The next run starts from what the first one ended with.
    const int money = lastLineJson(r.out)["money"].get<int>();
    const auto next = GameProcess::run({"--headless", "--seconds", "0.05", "--save", save, "--report"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(lastLineJson(next.out)["money"], money);
}

}  // namespace
}  // namespace sp

namespace sp {
namespace {

// A symbolic link to a save is the save: played, written through, left a link.
TEST_F(SaveFile, ASymlinkToASaveIsFollowed) {
    const std::string real = file("real.db"), link = file("link.db");
    makeSave(real, 37, true);
    fs::create_symlink(real, link);
    const auto r = GameProcess::run({"--headless", "--seconds", "1", "--save", link, "--report"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lastLineJson(r.out)["money"], 37);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(listFolder(dir), (std::vector<std::string>{"link.db", "real.db"}));
}

}  // namespace
}  // namespace sp

namespace sp {
namespace {

// Two copies of the game start on one damaged save and both wait for its lock (held here until
// both are waiting, as a slow integrity check of a large save would hold it). The first moves
// the save aside and plays on a new one; the second must find the new save taken and give up,
// never play on it as well.
TEST_F(SaveFile, TwoCopiesMeetingADamagedSaveNeverBothPlay) {
    const std::string save = file("prefs.db");
    const std::string damaged(100000, 'Z');
    test::writeBytes(save, damaged);
    const int holder = ::open(save.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const GameProcess::Launch launch{{"--headless", "--save", save, "--report"}, {}, false};
    GameProcess copies[2] = {GameProcess(launch), GameProcess(launch)};
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(holder);
    std::future<GameProcess::Result> ends[2] = {std::async(std::launch::async, [&] { return copies[0].wait(); }),
                                                std::async(std::launch::async, [&] { return copies[1].wait(); })};
    // The one that gives up ends by itself (after its lock wait); then the other is stopped.
    int ended = -1;
    for (int i = 0; i < 400 && ended < 0; ++i) {
        for (int c = 0; c < 2; ++c)
            if (ends[c].wait_for(std::chrono::milliseconds(25)) == std::future_status::ready) ended = c;
    }
    copies[0].signal(SIGINT);
    copies[1].signal(SIGINT);
    const GameProcess::Result r[2] = {ends[0].get(), ends[1].get()};
    ASSERT_GE(ended, 0) << "neither copy gave up";
    const GameProcess::Result& loser = r[ended];
    const GameProcess::Result& winner = r[1 - ended];
    EXPECT_EQ(loser.status, 2) << loser.err;
    EXPECT_TRUE(has(loser.err, "another copy of the game is using " + save)) << loser.err;
    EXPECT_EQ(loser.out, "");
    EXPECT_EQ(winner.status, 0) << winner.err;
    EXPECT_TRUE(has(winner.err, "moved it to")) << winner.err;
    // One file moved aside, byte for byte, and the new save.
    int movedAside = 0;
    for (const auto& name : listFolder(dir)) {
        if (name.find(".damaged-") == std::string::npos || name.find("-wal") != std::string::npos ||
            name.find("-shm") != std::string::npos)
            continue;
        ++movedAside;
        EXPECT_TRUE(readBytes(file(name)) == damaged) << name;
    }
    EXPECT_EQ(movedAside, 1);
    const auto next = GameProcess::run({"--headless", "--seconds", "0.05", "--save", save, "--report"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(lastLineJson(next.out)["money"], lastLineJson(winner.out)["money"]);
}

// Number of keys in the save (-1 when it cannot be read).
int keysIn(const std::string& save) {
    sqlite3* handle = nullptr;
    int keys = -1;
    sqlite3_stmt* count = nullptr;
    if (sqlite3_open_v2(save.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(handle, "SELECT count(*) FROM prefs", -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW)
        keys = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    sqlite3_close(handle);
    return keys;
}

// Waits until a game process holds the lock on save, that is, has opened it (at most 20 s).
void waitUntilOpened(const std::string& save) {
    for (int i = 0; i < 400; ++i) {
        const int fd = ::open(save.c_str(), O_RDONLY | O_CLOEXEC);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0) ::close(fd);  // closing drops a lock this test took
        if (held) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// A save that a run could only read, and the files such a run leaves beside it: once the save can
// be written, the game saves, whatever mode the -wal and -shm files were left in.
TEST_F(SaveFile, SavingResumesWhateverTheReadOnlyRunLeftBesideTheSave) {
    struct Case {
        const char* name;
        bool writableLater;  ///< the save is read-only at start and made writable during the run
        bool leftoverCompanions;  ///< -wal and -shm files with the read-only mode of an earlier run
        bool foreignShm;  ///< a -shm file of another user that the player cannot write
    };
    const Case cases[] = {
        {"read-only save made writable while playing", true, false, false},
        {"-wal and -shm left read-only by an earlier run", false, true, false},
        {"-shm of another user", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = file(std::string("case-") + c.name[0] + c.name[1]);
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::all);
        const std::string save = folder + "/prefs.db";
        makeSave(save, 37, true);
        giveToChild(save);
        if (c.leftoverCompanions) {
            for (const char* suffix : {"-wal", "-shm"}) {
                test::writeBytes(save + suffix, std::string(suffix[1] == 's' ? 32768 : 0, '\0'));
                giveToChild(save + suffix);
                ::chmod((save + suffix).c_str(), 0444);
            }
        }
        if (c.foreignShm) {
            test::writeBytes(save + "-shm", std::string(32768, '\0'));
            ::chmod((save + "-shm").c_str(), 0644);  // the test's own user: not the player's to write
        }
        ::chmod(save.c_str(), c.writableLater ? 0444 : 0644);
        GameProcess game({{"--headless", "--autoplay", "--seed", "4", "--save", save, "--report"}, {}, true});
        waitUntilOpened(save);
        if (c.writableLater) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ::chmod(save.c_str(), 0644);
            // Saving resumes at the next retry; its WAL shows it.
            for (int i = 0; i < 200 && !fs::exists(save + "-wal"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        game.signal(SIGINT);
        const auto r = game.wait();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(has(r.err, "progress is not being saved"), c.writableLater) << r.err;
        const int money = lastLineJson(r.out)["money"].get<int>();
        // The bot earned or spent: the save holds more than the money it started with.
        EXPECT_TRUE(money != 37 || keysIn(save) > 1) << money;
        const auto next = GameProcess::run({"--headless", "--seconds", "0.05", "--save", save, "--report"});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(lastLineJson(next.out)["money"], money);
    }
}

// ---- Another program's database --------------------------------------------------------------

TEST_F(SaveFile, AnotherProgramsDatabaseIsRefusedAndLeftAsItIs) {
    struct Case {
        const char* name;
        const char* sql;
    };
    const Case cases[] = {
        {"tables of its own", "CREATE TABLE users(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO users VALUES(1, 'ann');"},
        {"a prefs table of another shape, WAL",
         "PRAGMA journal_mode=WAL; CREATE TABLE prefs(id INTEGER PRIMARY KEY, data BLOB); INSERT INTO prefs VALUES(1, x'00');"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string db = file(std::string("other-") + c.name[0] + c.name[1] + ".db");
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(handle, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(handle);
        const std::string bytes = readBytes(db);
        const auto names = listFolder(dir);
        const auto r = GameProcess::run({"--headless", "--seconds", "1", "--save", db, "--report"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(has(r.err, db + " is another program's SQLite database")) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(readBytes(db) == bytes) << "the database changed";
        EXPECT_EQ(listFolder(dir), names);
    }
}

// An earlier version's save (unmarked, only the prefs table) is played and marked as the game's.
TEST_F(SaveFile, AnEarlierVersionsSaveIsPlayedAndMarked) {
    const std::string save = file("prefs.db");
    makeSave(save, 37, true);
    const auto r = GameProcess::run({"--headless", "--seconds", "1", "--save", save, "--report"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lastLineJson(r.out)["money"], 37);
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(save.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* id = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, "PRAGMA application_id", -1, &id, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(id), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(id, 0), PrefStore::kApplicationId);
    sqlite3_finalize(id);
    sqlite3_close(handle);
}

// ---- A path that names a folder ---------------------------------------------------------------

TEST_F(SaveFile, ASavePathThatNamesAFolderCreatesNothing) {
    for (const char* tail : {"new/", "new/deeper/", "new/.."}) {
        SCOPED_TRACE(tail);
        const std::string path = file(tail);
        const auto r = GameProcess::run({"--headless", "--seconds", "1", "--save", path, "--report"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(has(r.err, path + " names a folder, not a file")) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(listFolder(dir).empty());
    }
}

}  // namespace
}  // namespace sp
