// A window resized again and again (a desktop window dragged, a phone turned) draws the HUD's
// texts at new pixel sizes each time; the font files are read once, and no descriptor stays open
// on them however many sizes are drawn.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/text/UiFonts.h"
#include "phone/PhoneGame.h"

namespace sp::test {
namespace {

/// How many of this process's descriptors are open on each TrueType font file.
std::map<std::string, int> fontDescriptors() {
    std::map<std::string, int> open;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const std::string at = std::filesystem::read_symlink(fd.path(), linkError).string();
        if (!linkError && at.size() > 4 && at.compare(at.size() - 4, 4, ".ttf") == 0) ++open[at];
    }
    return open;
}

TEST(ScreenResize, SixtyResizesLeaveTheFontDescriptorsAsTheyWere) {
    PhoneGame game;
    if (!game.open(Screen{540, 960, 0.f, 0.f}, "", 1)) GTEST_SKIP() << game.error;
    // Portrait 9:16 windows: the HUD's scale, and so every text's pixel size, follows the width.
    auto resizeTo = [&](int width) {
        game.window().setSize(width, width * 16 / 9);
        game.frames(2, true);
        return game.viewport() == glm::ivec2(width, width * 16 / 9);
    };
    game.frames(3, true);
    const std::map<std::string, int> before = fontDescriptors();
    ASSERT_NE(UiFonts::face(true), nullptr) << "the HUD's texts are drawn from a font file";
    const int read = UiFonts::filesRead();
    EXPECT_GE(read, 1);
    int resized = 0;
    for (int i = 0; i < 60; ++i) resized += resizeTo(300 + 10 * i) ? 1 : 0;  // 300 to 890 wide
    if (resized == 0) GTEST_SKIP() << "this video driver does not resize";
    EXPECT_EQ(resized, 60);
    // The faces were read before the first frame and are not read again for new sizes; they
    // live in memory, so no descriptor is open on a font file before or after.
    EXPECT_EQ(UiFonts::filesRead(), read);
    const std::map<std::string, int> after = fontDescriptors();
    EXPECT_TRUE(before.empty()) << before.begin()->first;
    EXPECT_TRUE(after.empty()) << after.begin()->first;
}

}  // namespace
}  // namespace sp::test
