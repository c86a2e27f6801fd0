/*
 * Checks what a PrefStore promises its callers, mostly on a real database file. Changes go in
 * through the setters and deletes, are visible to reads at once, and reach the file at a commit or
 * when the store is destroyed. The tests look at the result from three sides: through the same
 * store, through rawValue, which bypasses the store, and through a second store on the same path.
 * That second store needs the first one gone, because a file in use by one store is refused to
 * another, so the first usually lives in an inner block.
 */
#include "engine/prefs/PrefStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <thread>

#include "RawFile.h"
#include "support/TempFolder.h"
#include "engine/core/Log.h"

namespace sp {
namespace {

using test::TempFolder;

using test::rawExec;
using test::rawValue;

// GoogleTest builds a new fixture for each test, so no test sees another's file or log lines. The
// order of the members matters: path is computed from dir, and log is capturing before the test
// body opens a store. Stores are locals of the test body, so they close before the folder object
// goes.
class PrefStoreTest : public ::testing::Test {
protected:
    TempFolder dir;
    std::string path = dir.file("prefs.db");
    LogCapture log;
};

// The fallback is the second argument, or 0 and "" when it is left out. The final error count
// shows that starting without a file is a normal start, not an error.
TEST_F(PrefStoreTest, MissingKeysReadAsFallback) {
    PrefStore store(path);
    EXPECT_FALSE(store.hasKey("MoneyAmount"));
    EXPECT_EQ(store.getInt("MoneyAmount"), 0);
    EXPECT_EQ(store.getInt("3WaiterSpawnerBuyAmount", 50), 50);
    EXPECT_EQ(store.getString("Sound"), "");
    EXPECT_EQ(store.getString("Sound", "on"), "on");
    EXPECT_EQ(store.path(), path);
    EXPECT_EQ(store.movedAsidePath(), "");
    EXPECT_EQ(log.errorCount(), 0);
}

TEST_F(PrefStoreTest, ReadsSeeChangesBeforeCommit) {
    PrefStore store(path);
    store.setInt("MoneyAmount", 7);
    // An empty string is a stored value, not a missing one, so hasKey must answer true for it.
    store.setString("DragWindow", "");
    EXPECT_EQ(store.getInt("MoneyAmount"), 7);
    EXPECT_TRUE(store.hasKey("DragWindow"));
    store.setInt("MoneyAmount", 9);
    EXPECT_EQ(store.getInt("MoneyAmount"), 9);
    store.deleteKey("MoneyAmount");
    EXPECT_FALSE(store.hasKey("MoneyAmount"));
    // A fallback of -1 tells a deleted key from one that still reads 9 or was reset to 0.
    EXPECT_EQ(store.getInt("MoneyAmount", -1), -1);
}

TEST_F(PrefStoreTest, ReadOfTheOtherKindReturnsFallback) {
    PrefStore store(path);
    store.setString("3Unlocked", "True");
    store.setInt("MoneyAmount", 12);
    // Nothing is converted between kinds: the number 12 does not read as "12". The key still
    // exists, so hasKey and a typed read can disagree.
    EXPECT_EQ(store.getInt("3Unlocked", -5), -5);
    EXPECT_EQ(store.getString("MoneyAmount", "none"), "none");
    EXPECT_TRUE(store.hasKey("3Unlocked"));
    // A key changes kind when it is written with the other kind.
    store.setInt("3Unlocked", 1);
    EXPECT_EQ(store.getInt("3Unlocked"), 1);
    EXPECT_EQ(store.getString("3Unlocked", "x"), "x");
}

TEST_F(PrefStoreTest, ValuesAndKeysSurviveReopen) {
    struct IntCase {
        std::string key;
        int32_t value;
    };
    struct TextCase {
        std::string key;
        std::string value;
    };
    // Both ends of the int32_t range must come back unchanged. The reads below use 99 as fallback,
    // which is none of these values, so a lost row cannot pass as a stored 0.
    const IntCase ints[] = {
        {"MoneyAmount", 1234},
        {"min", std::numeric_limits<int32_t>::min()},
        {"max", std::numeric_limits<int32_t>::max()},
        {"zero", 0},
        {"x'); DROP TABLE prefs; --", -2},  // keys are parameters, never SQL text
    };
    // The strings with a null byte need an explicit length, because construction from a plain
    // literal stops at the first null: "nul\0inside" is 3 + 1 + 6 = 10 bytes. The empty string is
    // tried both as a value and as a key.
    const TextCase texts[] = {
        {"DragWindow", ""},
        {"3Unlocked", "True"},
        {"unicode \xC3\xA9\xE2\x82\xAC", "caf\xC3\xA9 \xF0\x9F\x8D\xB0"},
        {std::string("nul\0inside", 10), std::string("a\0b", 3)},
        {"", "empty key"},
    };
    {
        PrefStore store(path);
        for (const auto& c : ints) store.setInt(c.key, c.value);
        for (const auto& c : texts) store.setString(c.key, c.value);
        store.commitFrame();
    }
    PrefStore store(path);
    for (const auto& c : ints) EXPECT_EQ(store.getInt(c.key, 99), c.value) << c.key;
    for (const auto& c : texts) EXPECT_EQ(store.getString(c.key, "?"), c.value) << c.key;
    // A key cut at its null byte would have been stored as "nul".
    EXPECT_FALSE(store.hasKey("nul"));
    EXPECT_EQ(log.errorCount(), 0);
}

TEST_F(PrefStoreTest, DeleteOneAndDeleteAllPersist) {
    {
        PrefStore store(path);
        store.setInt("a", 1);
        store.setInt("b", 2);
        store.setString("c", "3");
        store.commitFrame();
        store.deleteKey("a");
        // Deleting a key that does not exist must not disturb the other delete in the same commit.
        store.deleteKey("never-existed");
        store.commitFrame();
    }
    {
        PrefStore store(path);
        EXPECT_FALSE(store.hasKey("a"));
        EXPECT_EQ(store.getInt("b"), 2);
        EXPECT_EQ(store.getString("c"), "3");
        store.deleteAll();
        EXPECT_FALSE(store.hasKey("b"));
        store.commitFrame();
    }
    PrefStore store(path);
    EXPECT_FALSE(store.hasKey("b"));
    EXPECT_FALSE(store.hasKey("c"));
}

// One frame: each row's steps run in order, then one commit; then the file is reopened.
TEST_F(PrefStoreTest, DeleteAllMixedWithSetsInOneFrame) {
    struct Case {
        const char* name;
        void (*frame)(PrefStore&);
        // What the reopened file should hold; nullopt means the key is absent.
        std::optional<int32_t> a, b;
    };
    // Every row starts from a committed a=1, b=2. In the third, deleteAll drops both, the sets put
    // back a=10 and b=20, and deleteKey takes a away again, leaving only b=20. In the last there
    // is no deleteAll, so b keeps its 2.
    const Case cases[] = {
        {"delete-all then set", [](PrefStore& s) { s.deleteAll(); s.setInt("a", 10); }, 10, std::nullopt},
        {"set then delete-all", [](PrefStore& s) { s.setInt("a", 10); s.deleteAll(); }, std::nullopt, std::nullopt},
        {"delete-all, set, delete",
         [](PrefStore& s) { s.deleteAll(); s.setInt("a", 10); s.setInt("b", 20); s.deleteKey("a"); },
         std::nullopt, 20},
        {"delete, then set again", [](PrefStore& s) { s.deleteKey("a"); s.setInt("a", 11); }, 11, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share the fixture's path. Both stores of the previous round are closed by now,
        // and removing a file that is not there yet, as in the first round, is no error.
        std::filesystem::remove(path);
        {
            PrefStore store(path);
            store.setInt("a", 1);
            store.setInt("b", 2);
            store.commitFrame();
            c.frame(store);
            store.commitFrame();
        }
        PrefStore store(path);
        // Asking hasKey first keeps an absent key apart from a stored 0, which getInt alone would
        // return for both.
        EXPECT_EQ(store.hasKey("a") ? std::optional<int32_t>(store.getInt("a")) : std::nullopt, c.a);
        EXPECT_EQ(store.hasKey("b") ? std::optional<int32_t>(store.getInt("b")) : std::nullopt, c.b);
    }
}

TEST_F(PrefStoreTest, FileChangesOnlyAtCommit) {
    PrefStore store(path);
    store.setInt("MoneyAmount", 5);
    store.setString("3Unlocked", "True");
    EXPECT_EQ(rawValue(path, "MoneyAmount"), std::nullopt);
    store.commitFrame();
    EXPECT_EQ(rawValue(path, "MoneyAmount"), "5");
    EXPECT_EQ(rawValue(path, "3Unlocked"), "True");
    store.commitFrame();  // nothing pending: a no-op
    EXPECT_EQ(rawValue(path, "MoneyAmount"), "5");
}

// A paced store writes at most once per interval: the first change goes out at once, the
// frames after it wait (together) for the next commit that is due, and commitNow() and the
// destructor write whatever the interval. An interval of zero, or one that is not a number,
// writes at every commit.
TEST_F(PrefStoreTest, PacedCommitsWaitForTheIntervalButCommitNowAndTheDestructorDoNot) {
    {
        PrefStore store(path);
        // Long enough that no further commit falls due while the test runs, so any later write
        // must come from commitNow or the destructor.
        store.setCommitInterval(3600.0);
        store.setInt("MoneyAmount", 1);
        store.commitFrame();
        EXPECT_EQ(rawValue(path, "MoneyAmount"), "1");
        store.setInt("MoneyAmount", 2);
        store.setString("4Unlocked", "True");
        store.commitFrame();
        store.commitFrame();
        EXPECT_EQ(rawValue(path, "MoneyAmount"), "1");
        EXPECT_EQ(rawValue(path, "4Unlocked"), std::nullopt);
        store.commitNow();
        EXPECT_EQ(rawValue(path, "MoneyAmount"), "2");
        EXPECT_EQ(rawValue(path, "4Unlocked"), "True");
        store.setInt("MoneyAmount", 3);
        store.commitFrame();  // the interval counts from commitNow's write too
        EXPECT_EQ(rawValue(path, "MoneyAmount"), "2");
    }
    EXPECT_EQ(rawValue(path, "MoneyAmount"), "3");

    // Each round leaves 12 in the file (3 before the first), so finding 10 after the first commit
    // proves a new write. The three commits follow without a pause, so a store that still paced
    // itself would miss 11 and 12.
    for (const double interval : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(interval);
        PrefStore store(path);
        store.setCommitInterval(interval);
        for (int32_t money = 10; money < 13; ++money) {
            store.setInt("MoneyAmount", money);
            store.commitFrame();
            EXPECT_EQ(rawValue(path, "MoneyAmount"), std::to_string(money));
        }
    }
}

TEST_F(PrefStoreTest, DestructorCommitsPendingChanges) {
    {
        PrefStore store(path);
        // No commit call follows; only the end of the block can write this.
        store.setInt("MoneyAmount", 42);
    }
    PrefStore store(path);
    EXPECT_EQ(store.getInt("MoneyAmount"), 42);
}

TEST_F(PrefStoreTest, CreatesMissingParentFolders) {
    std::string nested = dir.file("a/b/c/prefs.db");
    {
        PrefStore store(nested);
        store.setInt("k", 1);
        store.commitFrame();
    }
    EXPECT_TRUE(std::filesystem::exists(nested));
    PrefStore store(nested);
    EXPECT_EQ(store.getInt("k"), 1);
    EXPECT_EQ(log.errorCount(), 0);
}

TEST_F(PrefStoreTest, InMemoryStoreWritesNothing) {
    // A store made without a path keeps its values in memory, and commits and deleteAll work on it
    // as usual.
    PrefStore store;
    store.setInt("MoneyAmount", 3);
    store.commitFrame();
    EXPECT_EQ(store.getInt("MoneyAmount"), 3);
    store.deleteAll();
    store.commitFrame();
    EXPECT_FALSE(store.hasKey("MoneyAmount"));
    EXPECT_EQ(store.path(), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(PrefStoreTest, ValuesOfOtherKindsInTheFileReadAsFallback) {
    {
        PrefStore store(path);
        store.setInt("keep", 1);
    }
    // The value column has no declared type, so SQLite keeps each value in its own kind.
    // 5000000000 is an integer but exceeds the int32_t maximum of 2147483647, so it must read as
    // the fallback rather than be truncated. The rows exist, so hasKey is true even for NULL.
    ASSERT_EQ(rawExec(path, "INSERT INTO prefs VALUES('real', 1.5), ('big', 5000000000), ('blob', x'00'), ('null', NULL)"),
              "");
    PrefStore store(path);
    for (const char* key : {"real", "big", "blob", "null"}) {
        EXPECT_TRUE(store.hasKey(key)) << key;
        EXPECT_EQ(store.getInt(key, -1), -1) << key;
        EXPECT_EQ(store.getString(key, "f"), "f") << key;
    }
    EXPECT_EQ(store.getInt("keep"), 1);
}

TEST_F(PrefStoreTest, WriteFailureIsLoggedOnceAndChangesStayPending) {
    PrefStore store(path);
    store.setInt("MoneyAmount", 1);
    store.commitFrame();

    // Another connection holds the write lock, so commits cannot get it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock right away; a plain BEGIN would wait for the first write and
    // block nobody.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    store.setInt("MoneyAmount", 2);
    store.commitFrame();
    // Queued behind the failed change, so the pending state is now an empty table plus DragWindow.
    store.deleteAll();
    store.setString("DragWindow", "");
    store.commitFrame();
    EXPECT_EQ(log.errorCount(), 1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find(path), std::string::npos);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(rawValue(path, "MoneyAmount"), "1");

    // No new change is made here: this commit has to carry out what the two failed ones left.
    // MoneyAmount disappears through the pending deleteAll, and DragWindow, set after it, stays.
    store.commitFrame();
    EXPECT_EQ(rawValue(path, "MoneyAmount"), std::nullopt);
    EXPECT_EQ(rawValue(path, "DragWindow"), "");
    EXPECT_EQ(log.errorCount(), 1);
}

TEST_F(PrefStoreTest, CheckpointsRunInTheBackground) {
    PrefStore store(path);
    // 3000 rows of 300 characters are 900,000 bytes, well over the 409,600 the file size is
    // compared with below.
    const std::string filler(300, 'x');
    // Each frame adds a row, so the WAL passes the checkpoint threshold.
    for (int i = 0; i < 3000; ++i) {
        store.setString("key" + std::to_string(i), filler);
        store.commitFrame();
    }
    // The checkpoint runs on another thread, so poll for it, giving up after 1000 waits of 10 ms,
    // about ten seconds. The store stays open, so the growth of the file is not due to closing it.
    for (int waited = 0; store.checkpointsDone() == 0 && waited < 1000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(store.checkpointsDone(), 0u);
    // The checkpoint copied the rows into the database file itself.
    EXPECT_GT(std::filesystem::file_size(path), 100u * 4096u);
}

TEST(PrefStoreDefaultPath, FollowsXdgDataHome) {
    struct Case {
        const char* xdg;   // nullptr: unset
        const char* home;  // nullptr: unset
        const char* expected;
    };
    // An empty or relative XDG_DATA_HOME is treated like an unset one: the path then comes from
    // HOME.
    const Case cases[] = {
        {"/data", "/home/u", "/data/sunpetal-diner/prefs.db"},
        {nullptr, "/home/u", "/home/u/.local/share/sunpetal-diner/prefs.db"},
        {"", "/home/u", "/home/u/.local/share/sunpetal-diner/prefs.db"},
        {"relative", "/home/u", "/home/u/.local/share/sunpetal-diner/prefs.db"},
    };
    // Copies the text, since the pointer from getenv may not survive the setenv calls below. An
    // unset variable stays distinct from an empty one, so it can be restored as unset.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto put = [](const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1); else unsetenv(name);
    };
    auto xdg = saved("XDG_DATA_HOME");
    auto home = saved("HOME");
    for (const auto& c : cases) {
        put("XDG_DATA_HOME", c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt);
        put("HOME", c.home ? std::optional<std::string>(c.home) : std::nullopt);
        // EXPECT rather than ASSERT: a fatal failure would return before the environment is
        // restored.
        EXPECT_EQ(PrefStore::defaultPath("sunpetal-diner"), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    // The environment belongs to the whole process, so tests that run later would otherwise see
    // the last row's values.
    put("XDG_DATA_HOME", xdg);
    put("HOME", home);
}

}  // namespace
}  // namespace sp
