// Whose file it is: the store marks its own files and takes on an unmarked one only when it
// holds nothing or exactly the store's table (every file an earlier version wrote); any other
// SQLite database is another program's and is refused without a byte or a file beside it
// changing. And a path that names a folder is refused before anything is created.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RawFile.h"
#include "support/TempFolder.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

// The store's table exactly as the store makes it.
const std::string kPrefsTable = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Overwrites the last page of the file with garbage: the schema on the first page stays readable.
void spoilLastPage(const std::string& path) {
    const auto size = fs::file_size(path);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(size - 4096));
    const std::string garbage(4096, '\x5a');
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

struct Foreign {
    const char* name;
    std::string sql;
    const char* why;  ///< words of the refusal's reason
    void (*spoil)(const std::string& path) = nullptr;
    friend void PrintTo(const Foreign& f, std::ostream* os) { *os << f.name; }
};

const Foreign kForeign[] = {
    {"tables of its own", "CREATE TABLE users(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO users VALUES(1, 'ann');",
     "it holds the table \"users\""},
    {"a prefs table beside another", kPrefsTable + "CREATE TABLE notes(x);", "it holds the table \"notes\""},
    {"a prefs table of another shape", "CREATE TABLE prefs(id INTEGER PRIMARY KEY, data BLOB);",
     "its prefs table is not this store's"},
    {"a prefs table with a typed value", "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value TEXT) WITHOUT ROWID;",
     "its prefs table is not this store's"},
    {"a prefs table with a rowid", "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value);",
     "it holds the index \"sqlite_autoindex_prefs_1\""},
    {"an index on the prefs table", kPrefsTable + "CREATE INDEX byValue ON prefs(value);",
     "it holds the index \"byValue\""},
    {"a view beside the prefs table", kPrefsTable + "CREATE VIEW everything AS SELECT * FROM prefs;",
     "it holds the view \"everything\""},
    {"another application id", kPrefsTable + "PRAGMA application_id = 1234;", "its application id is 0x000004D2"},
    {"WAL mode", "PRAGMA journal_mode=WAL; CREATE TABLE users(x); INSERT INTO users VALUES(1);",
     "it holds the table \"users\""},
    {"damaged past its schema",
     "CREATE TABLE users(name); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
     "INSERT INTO users SELECT printf('%0100d', i) FROM n;",
     "it holds the table \"users\"", &spoilLastPage},
};

class PrefStoreForeign : public ::testing::TestWithParam<Foreign> {
protected:
    test::TempFolder dir;
    std::string path = dir.file("prefs.db");
};

TEST_P(PrefStoreForeign, IsRefusedAndLeftAsItIs) {
    ASSERT_EQ(test::rawExec(path, GetParam().sql), "");
    if (GetParam().spoil) GetParam().spoil(path);
    const std::string bytes = test::readBytes(path);
    const auto names = namesIn(dir.path());
    LogCapture log;
    {
        PrefStore store(path);
        EXPECT_TRUE(store.refused());
        EXPECT_FALSE(store.saving());
        const std::string& why = store.refusal();
        EXPECT_NE(why.find("Preference store " + path + " is another program's SQLite database"), std::string::npos)
            << why;
        EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
        EXPECT_EQ(store.movedAsidePath(), "");
        store.setInt("MoneyAmount", 5);  // in memory only
        store.commitFrame();
    }
    EXPECT_EQ(log.errorCount(), 1);
    EXPECT_TRUE(test::readBytes(path) == bytes) << "the file changed";
    EXPECT_EQ(namesIn(dir.path()), names);  // nothing created, moved or removed beside it
}

INSTANTIATE_TEST_SUITE_P(Databases, PrefStoreForeign, ::testing::ValuesIn(kForeign), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name) if (c == ' ') c = '_';
    return name;
});

// Files the store takes on: an earlier version's saves (unmarked, exactly the prefs table) in
// both journal modes, an empty database and an empty file. Each loads, is marked when first
// written, and keeps what is written to it.
TEST(PrefStoreOwner, UnmarkedSavesOfEarlierVersionsAndEmptyFilesAreTakenOnAndMarked) {
    struct Case {
        const char* name;
        std::string sql;  ///< "" leaves an empty file
        int32_t money;    ///< what it holds
    };
    const Case cases[] = {
        {"earlier save, WAL", "PRAGMA journal_mode=WAL;" + kPrefsTable + "INSERT INTO prefs VALUES('MoneyAmount', 37);", 37},
        {"earlier save, rollback journal",
         "PRAGMA journal_mode=DELETE;" + kPrefsTable + "INSERT INTO prefs VALUES('MoneyAmount', 41), ('Sound', '');", 41},
        {"empty database", "CREATE TABLE t(x); DROP TABLE t;", 0},
        {"empty file", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const std::string path = dir.file("prefs.db");
        if (c.sql.empty())
            test::writeBytes(path, "");
        else
            ASSERT_EQ(test::rawExec(path, c.sql), "");
        ASSERT_NE(test::rawPragma(path, "application_id"), PrefStore::kApplicationId);
        LogCapture log;
        {
            PrefStore store(path);
            ASSERT_FALSE(store.refused()) << store.refusal();
            EXPECT_EQ(store.movedAsidePath(), "");
            EXPECT_EQ(store.getInt("MoneyAmount"), c.money);
            store.setInt("MoneyAmount", c.money + 1);
        }
        EXPECT_EQ(log.errorCount(), 0);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"prefs.db"});
        EXPECT_EQ(test::rawPragma(path, "application_id"), PrefStore::kApplicationId);
        PrefStore reopened(path);
        EXPECT_EQ(reopened.getInt("MoneyAmount"), c.money + 1);
    }
}

// A path whose last part names a folder is refused at once: no folder on the way is created.
TEST(PrefStoreOwner, APathThatNamesAFolderCreatesNothing) {
    test::TempFolder dir;
    for (const char* tail : {"new/", "new/deeper/", "new/.", "new/.."}) {
        SCOPED_TRACE(tail);
        const std::string path = dir.file(tail);
        LogCapture log;
        PrefStore store(path);
        EXPECT_TRUE(store.refused());
        EXPECT_EQ(store.refusal(), "Preference store " + path + " names a folder, not a file; nothing was written");
        EXPECT_EQ(log.errorCount(), 1);
        EXPECT_TRUE(namesIn(dir.path()).empty());
    }
}

}  // namespace
}  // namespace sp
