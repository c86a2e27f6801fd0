// The save file as a careful user meets it, through the real binary: things at the save path
// that are not save files, healthy saves that cannot be written, a second copy of the game, a
// save locked by another program, an orphaned journal. Whatever happens, nothing already saved
// changes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "GameProcess.h"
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
        for (const auto& name : listFolder(folder)) EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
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
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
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
