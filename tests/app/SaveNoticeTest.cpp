#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <variant>

#include "FullDiskVfs.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/PrefStore.h"
#include "app/GameIdentity.h"
#include "app/GameSession.h"
#include "engine/render/RenderExtractor.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

int noticesIn(const RenderList& list) {
    int n = 0;
    for (const UiItem& item : list.ui) {
        if (const auto* text = std::get_if<UiText>(&item); text && text->text == GameIdentity::kSaveNotice) ++n;
    }
    return n;
}

// The HUD says so while the save takes no writes, and says nothing while it does.
TEST(SaveNotice, ShownOnlyWhileProgressIsNotBeingSaved) {
    const auto dir = test::makeTempDir();
    Log::setEcho(false);
    for (const bool saving : {true, false}) {
        SCOPED_TRACE(saving);
        // A directory at the save path: the store refuses it and works in memory only.
        const std::string path = saving ? (dir / "prefs.db").string() : dir.string();
        PrefStore store(path);
        EXPECT_EQ(store.saving(), saving);
        World world;
        world.setPrefs(&store);
        RenderList list;
        RenderExtractor extractor;
        extractor.setNoticeSource([&world] { return GameSession::saveNotice(world); });
        extractor.extract(world, {640, 480}, list);
        EXPECT_EQ(noticesIn(list), saving ? 0 : 1);
    }
    std::filesystem::remove_all(dir);
}

// The disk fills while the game plays: the notice shows from the first failed commit and goes
// once saving has resumed after space came back.
TEST(SaveNotice, ShownWhileTheDiskIsFull) {
    const auto dir = test::makeTempDir();
    Log::setEcho(false);
    {
        test::FullDiskVfs disk(dir.string());
        PrefStore store((dir / "prefs.db").string());
        World world;
        world.setPrefs(&store);
        RenderExtractor extractor;
        extractor.setNoticeSource([&world] { return GameSession::saveNotice(world); });
        auto frame = [&](int32_t money) {
            store.setInt("MoneyAmount", money);
            store.commitFrame();
            RenderList list;
            extractor.extract(world, {640, 480}, list);
            return noticesIn(list);
        };
        EXPECT_EQ(frame(1), 0);
        disk.setBudget(0);
        EXPECT_EQ(frame(2), 1);
        EXPECT_EQ(frame(3), 1);
        disk.setBudget(test::FullDiskVfs::kUnlimited);
        std::this_thread::sleep_for(std::chrono::duration<double>(PrefStore::kFailedWriteRetrySeconds + 0.05));
        EXPECT_EQ(frame(4), 0);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sp
