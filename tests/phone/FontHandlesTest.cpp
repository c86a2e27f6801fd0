// A window resized again and again (a desktop window dragged, a phone turned) draws the HUD's
// texts at new pixel sizes each time; the font files stay open once per face, not once per size.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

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
    ASSERT_FALSE(before.empty()) << "the HUD's texts are drawn from a font file";
    int resized = 0;
    for (int i = 0; i < 60; ++i) resized += resizeTo(300 + 10 * i) ? 1 : 0;  // 300 to 890 wide
    if (resized == 0) GTEST_SKIP() << "this video driver does not resize";
    EXPECT_EQ(resized, 60);
    // A file in use before is open as often after; a face drawn for the first time meanwhile (a
    // label in the regular weight coming into view) adds its file once. Two faces a file at most:
    // plain and outlined.
    const std::map<std::string, int> after = fontDescriptors();
    for (const auto& [file, count] : before) {
        EXPECT_EQ(after.count(file) ? after.at(file) : 0, count) << file << " after 60 resizes";
    }
    for (const auto& [file, count] : after) {
        EXPECT_LE(count, 2) << file;
    }
}

}  // namespace
}  // namespace sp::test
