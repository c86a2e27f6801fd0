#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/platform/sdl2/TextRasterizer.h"

namespace sp {
namespace {

// The HUD fonts come from fontconfig: DejaVu Sans (a dependency of the game) in both weights.
TEST(TextRasterizer, FindsTheHudFontsThroughFontconfigAndDrawsALine) {
    TextRasterizer text;
    ASSERT_TRUE(text.ready());
    for (const bool bold : {false, true}) {
        const std::string file = text.fontFile(bold);
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
        EXPECT_NE(file.find(bold ? "DejaVuSans-Bold" : "DejaVuSans"), std::string::npos) << file;
        const auto* line = text.line("$120", 32, bold, true);
        ASSERT_NE(line, nullptr);
    }
}

}  // namespace
}  // namespace sp
