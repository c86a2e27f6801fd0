#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/PrefStore.h"
#include "app/GameIdentity.h"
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
        extractor.setSaveNotice(GameIdentity::kSaveNotice);
        extractor.extract(world, {640, 480}, list);
        EXPECT_EQ(noticesIn(list), saving ? 0 : 1);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sp
