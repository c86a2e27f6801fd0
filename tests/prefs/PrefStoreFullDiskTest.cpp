// The store on a disk that fills up, through a SQLite VFS that refuses writes past a byte budget:
// the WAL never grows past its limit, a failed commit keeps its changes, and saving comes back
// by itself, at once when the WAL itself filled the disk, within the retry interval when space
// returns.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "FullDiskVfs.h"
#include "RawFile.h"
#include "support/TempFolder.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"

namespace sp {
namespace {

// The largest a WAL of n frames of 4096-byte pages can be: its header and n frames.
constexpr uintmax_t walBytes(int frames) { return 32 + static_cast<uintmax_t>(frames) * (4096 + 24); }

uintmax_t sizeOr0(const std::string& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// Commits back to back, far more than the background thread's checkpoints can keep up with
// on their own: the WAL file never gets longer than the limit (one commit's page past it at most).
TEST(PrefStoreFullDisk, TheWalNeverGrowsPastItsLimit) {
    test::TempFolder dir;
    const std::string path = dir.file("prefs.db");
    LogCapture log;
    PrefStore store(path);
    uintmax_t longest = 0;
    for (int i = 0; i < 6 * PrefStore::kWalLimitPages; ++i) {
        store.setInt("MoneyAmount", i);
        store.commitFrame();
        longest = std::max(longest, sizeOr0(path + "-wal"));
    }
    EXPECT_GT(longest, walBytes(PrefStore::kCheckpointPages / 2));  // the WAL did fill up
    EXPECT_LE(longest, walBytes(PrefStore::kWalLimitPages + 1));
    EXPECT_EQ(test::rawValue(path, "MoneyAmount"), std::to_string(6 * PrefStore::kWalLimitPages - 1));
    EXPECT_EQ(log.errorCount(), 0);
}

// Only a little space is left and the WAL takes it: the store empties the WAL into the file
// (whose pages it made sure of when it opened) and writes again, so no frame goes unsaved and
// no error is shown. For a new save and for one an earlier run closed cleanly.
TEST(PrefStoreFullDisk, AWalThatFillsTheDiskGivesItsSpaceBackAndNothingIsMissed) {
    for (const bool earlierRun : {false, true}) {
        SCOPED_TRACE(earlierRun ? "save of an earlier run" : "new save");
        test::TempFolder dir;
        test::FullDiskVfs disk(dir.path());
        const std::string path = dir.file("prefs.db");
        LogCapture log;
        if (earlierRun) {
            PrefStore earlier(path);
            earlier.setInt("MoneyAmount", 0);
            earlier.setString("Frame", "0");
        }
        {
            PrefStore store(path);
            disk.setBudget(disk.used() + 4 * 4120);  // room for about four more WAL frames
            for (int i = 1; i <= 100; ++i) {
                store.setInt("MoneyAmount", i);
                store.setString("Frame", std::to_string(i));
                store.commitFrame();
                ASSERT_TRUE(store.saving()) << "frame " << i;
                ASSERT_EQ(test::rawValue(path, "MoneyAmount"), std::to_string(i));
            }
            EXPECT_GT(disk.refusedWrites(), 0u);  // the disk did fill
        }
        EXPECT_EQ(log.errorCount(), 0);
        disk.setBudget(test::FullDiskVfs::kUnlimited);
        PrefStore reopened(path);
        EXPECT_EQ(reopened.getInt("MoneyAmount"), 100);
    }
}

// Something else fills the disk: commits fail and say so once, the changes stay pending and
// show in reads; once space returns, the next commit after the retry interval writes the latest
// state, and the store says that saving resumed.
TEST(PrefStoreFullDisk, AFailedCommitKeepsItsChangesAndSavingResumesWhenSpaceReturns) {
    test::TempFolder dir;
    test::FullDiskVfs disk(dir.path());
    const std::string path = dir.file("prefs.db");
    LogCapture log;
    {
        PrefStore store(path);
        store.setInt("MoneyAmount", 1);
        store.commitFrame();
        ASSERT_TRUE(store.saving());

        disk.setBudget(0);  // no file in the folder can grow any more
        for (int i = 2; i <= 50; ++i) {
            store.setInt("MoneyAmount", i);
            store.setString(std::to_string(i) + "Unlocked", "True");
            store.commitFrame();
            EXPECT_FALSE(store.saving());
        }
        store.deleteKey("2Unlocked");
        store.commitFrame();
        EXPECT_EQ(store.getInt("MoneyAmount"), 50);
        EXPECT_FALSE(store.hasKey("2Unlocked"));
        EXPECT_EQ(test::rawValue(path, "MoneyAmount"), "1");
        ASSERT_EQ(log.errorCount(), 1);
        EXPECT_TRUE(log.snapshot()[0].text.find("progress is not being saved") != std::string::npos);

        disk.setBudget(test::FullDiskVfs::kUnlimited);
        std::this_thread::sleep_for(std::chrono::duration<double>(PrefStore::kFailedWriteRetrySeconds + 0.05));
        store.commitFrame();  // nothing new this frame: the pending changes go out
        EXPECT_TRUE(store.saving());
        EXPECT_EQ(test::rawValue(path, "MoneyAmount"), "50");
        EXPECT_EQ(test::rawValue(path, "2Unlocked"), std::nullopt);
        EXPECT_EQ(test::rawValue(path, "50Unlocked"), "True");
        EXPECT_TRUE(log.contains("Preference store " + path + " can be written again; saving resumed"));
    }
    EXPECT_EQ(log.errorCount(), 1);
    PrefStore reopened(path);
    EXPECT_EQ(reopened.getInt("MoneyAmount"), 50);
}

}  // namespace
}  // namespace sp
