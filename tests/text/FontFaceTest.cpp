// Font faces read from TrueType files, and the UI fonts the program loads once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/text/FontFace.h"
#include "engine/text/UiFonts.h"

namespace sp {
namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

TEST(FontFace, ReadsTheUiFontAndFindsItsGlyphs) {
    std::string error;
    auto face = FontFace::load(kDejaVu + "DejaVuSans-Bold.ttf", &error);
    ASSERT_NE(face, nullptr) << error;
    EXPECT_EQ(face->path(), kDejaVu + "DejaVuSans-Bold.ttf");
    EXPECT_GT(face->ascent(), 0);
    EXPECT_LT(face->descent(), 0);
    EXPECT_NE(face->glyph('$'), 0);
    EXPECT_NE(face->glyph(0xE9), 0);  // é
    EXPECT_EQ(face->glyph(0x4E00), 0) << "a CJK ideograph is not in DejaVu Sans";
    EXPECT_GT(face->advance(face->glyph('W')), face->advance(face->glyph('i')));
    // The em square is 2048 units: 32 pixels are 1/64 pixel a unit.
    EXPECT_NEAR(face->scaleFor(32.f), 32.f / 2048.f, 1e-6f);
    const FontFace::GlyphBitmap g = face->render(face->glyph('M'), face->scaleFor(40.f), 0.f);
    EXPECT_GT(g.width, 20);
    EXPECT_GT(g.height, 20);
    EXPECT_LT(g.top, 0) << "a capital stands above the baseline";
    EXPECT_EQ(g.coverage.size(), static_cast<std::size_t>(g.width) * g.height);
}

TEST(FontFace, AMissingFileOrOneThatIsNoFontIsAnErrorNotACrash) {
    const auto dir = std::filesystem::temp_directory_path() / ("font-face-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* what;
        std::string bytes;  ///< written to the file; "-" = no file at all
        const char* says;
    };
    const Case cases[] = {
        {"missing", "-", "cannot be opened"},
        {"empty", "", "is not a TrueType font"},
        {"text", "hello, this is not a font at all", "is not a TrueType font"},
        {"a header only", std::string("\0\1\0\0\0\0\0\0\0\0\0\0", 12), "is not a TrueType font"},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / (std::string(c.what) + ".ttf")).string();
        if (c.bytes != "-") std::ofstream(path, std::ios::binary) << c.bytes;
        std::string error;
        EXPECT_EQ(FontFace::load(path, &error), nullptr) << c.what;
        EXPECT_NE(error.find(path), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
    std::filesystem::remove_all(dir);
}

TEST(UiFonts, ReadsEachFileOnceLetsOneFaceStandInAndReportsAMissingOneOnce) {
    UiFonts::unload();
    EXPECT_EQ(UiFonts::face(true), nullptr);
    LogCapture log;
    // Only a bold face: it serves regular texts too.
    EXPECT_TRUE(UiFonts::load("/nonexistent/Regular.ttf", kDejaVu + "DejaVuSans-Bold.ttf"));
    ASSERT_NE(UiFonts::face(true), nullptr);
    EXPECT_EQ(UiFonts::face(false), UiFonts::face(true));
    EXPECT_EQ(log.errorCount(), 1);
    EXPECT_EQ(UiFonts::filesRead(), 1);
    // Loading again (every new session does) reads nothing and reports nothing again.
    for (int i = 0; i < 3; ++i) UiFonts::load("/nonexistent/Regular.ttf", kDejaVu + "DejaVuSans-Bold.ttf");
    EXPECT_EQ(log.errorCount(), 1);
    EXPECT_EQ(UiFonts::filesRead(), 1);
    EXPECT_TRUE(UiFonts::load(kDejaVu + "DejaVuSans.ttf", kDejaVu + "DejaVuSans-Bold.ttf"));
    EXPECT_EQ(UiFonts::filesRead(), 2);
    EXPECT_NE(UiFonts::face(false), UiFonts::face(true));
    // No descriptor stays open on a font file: the faces live in memory.
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const std::string at = std::filesystem::read_symlink(fd.path(), linkError).string();
        EXPECT_EQ(at.find(".ttf"), std::string::npos) << at;
    }
    UiFonts::unload();
}

}  // namespace
}  // namespace sp
