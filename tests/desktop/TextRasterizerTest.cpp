#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

/// How many of this process's descriptors are open on a file.
int descriptorsOn(const std::string& file) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(file, ec);
    int n = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const std::filesystem::path at = std::filesystem::read_symlink(fd.path(), linkError);
        if (!linkError && at == target) ++n;
    }
    return n;
}

// A resized window or a turned phone asks for texts at new pixel sizes; the faces are opened
// once and set to each size, so the descriptors on the font files stay as they were.
TEST(TextRasterizer, KeepsItsFontDescriptorsFlatOverSixtyPixelSizes) {
    TextRasterizer text;
    ASSERT_TRUE(text.ready());
    const std::string regular = text.fontFile(false), bold = text.fontFile(true);
    ASSERT_NE(regular, bold) << "both weights are installed (fonts-dejavu-core)";
    EXPECT_EQ(descriptorsOn(regular) + descriptorsOn(bold), 0);
    for (const bool b : {false, true}) ASSERT_NE(text.line("$0", 40, b, true), nullptr);
    const int before = descriptorsOn(regular) + descriptorsOn(bold);
    EXPECT_EQ(before, text.openFaces());
    EXPECT_LE(text.openFaces(), 4);
    for (int i = 0; i < 60; ++i) {
        const int px = 12 + 3 * i;  // 12 to 189: every size new
        for (const bool b : {false, true}) {
            ASSERT_NE(text.line("$" + std::to_string(1000 + i), px, b, i % 2 == 0), nullptr) << px;
        }
        text.endFrame();
    }
    EXPECT_EQ(descriptorsOn(regular) + descriptorsOn(bold), before);
    EXPECT_EQ(text.openFaces(), before);
}

// One face serves every size: a line drawn after many other sizes is the line a rasteriser
// that never drew another size makes (same size and the same coverage, with and without the
// outline), so switching sizes and outlines leaves nothing behind.
TEST(TextRasterizer, ALineAfterManySizesEqualsTheLineOfAFreshRasterizer) {
    TextRasterizer busy;
    ASSERT_TRUE(busy.ready());
    for (int px = 8; px < 200; px += 7) {
        busy.line("warm-up " + std::to_string(px), px, true, px % 2 == 0);
        busy.line("warm-up " + std::to_string(px), px, false, px % 3 == 0);
    }
    struct Case {
        const char* text;
        int px;
        bool bold, outline;
    };
    const Case cases[] = {
        {"$120", 32, true, true}, {"$120", 32, true, false}, {"Open Log", 20, true, false},
        {"+300", 64, false, true}, {"HIRE", 400, true, true}, {"MAX", 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.px));
        TextRasterizer fresh;
        const TextRasterizer::Line* a = busy.line(c.text, c.px, c.bold, c.outline);
        const TextRasterizer::Line* b = fresh.line(c.text, c.px, c.bold, c.outline);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(a->fill->width(), b->fill->width());
        ASSERT_EQ(a->fill->height(), b->fill->height());
        EXPECT_EQ(a->fill->pixels(), b->fill->pixels());
        ASSERT_EQ(a->outline != nullptr, c.outline);
        ASSERT_EQ(b->outline != nullptr, c.outline);
        EXPECT_EQ(a->outlinePixels, b->outlinePixels);
        if (c.outline) {
            ASSERT_EQ(a->outline->width(), b->outline->width());
            ASSERT_EQ(a->outline->height(), b->outline->height());
            EXPECT_EQ(a->outline->pixels(), b->outline->pixels());
        }
    }
}

}  // namespace
}  // namespace sp
