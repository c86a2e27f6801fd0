// Measuring a line with the UI fonts (empty text, missing glyphs, kerning, size), drawing its
// coverage and outline, and layout's measure against the very lines a renderer draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <variant>

#include "engine/render/RenderList.h"
#include "engine/render/RenderListArranger.h"
#include "engine/render/TextLineCache.h"
#include "engine/text/FontFace.h"
#include "engine/text/TextRasterizer.h"
#include "engine/text/TextShaper.h"
#include "engine/text/UiFonts.h"
#include "engine/ui/TextMetrics.h"

namespace sp {
namespace {

const std::string kFontDir = "/usr/share/fonts/truetype/dejavu/";

class TextMeasure : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UiFonts::load(kFontDir + "DejaVuSans.ttf", kFontDir + "DejaVuSans-Bold.ttf"));
        bold = UiFonts::face(true);
    }
    void TearDown() override { UiFonts::unload(); }
    static int width(const std::string& text, int px) { return TextShaper::shape(*UiFonts::face(true), text, px).width; }
    const FontFace* bold = nullptr;
};

TEST_F(TextMeasure, MeasuresEmptyTextsMissingGlyphsKerningAndSizes) {
    // Empty: nothing to draw, but the line keeps its height.
    const ShapedLine empty = TextShaper::shape(*bold, "", 40);
    EXPECT_EQ(empty.width, 0);
    EXPECT_GT(empty.height, 40);
    EXPECT_EQ(TextMetrics::width("", 40, true, true), 0.f);

    // A code point the face lacks is set as its missing glyph (a box), with that glyph's advance;
    // so is a malformed UTF-8 byte.
    const ShapedLine unknown = TextShaper::shape(*bold, "\xE4\xB8\x80", 40);  // U+4E00
    ASSERT_EQ(unknown.glyphs.size(), 1u);
    EXPECT_EQ(unknown.glyphs[0], 0);
    EXPECT_GT(unknown.width, 0);
    const ShapedLine broken = TextShaper::shape(*bold, "a\xFF" "b", 40);
    EXPECT_EQ(broken.glyphs.size(), 3u);
    EXPECT_GT(broken.width, width("ab", 40));
    // Accented letters are one glyph each, not one per byte.
    EXPECT_EQ(TextShaper::shape(*bold, "caf\xC3\xA9", 40).glyphs.size(), 4u);

    // Kerning pulls pairs such as "AV" and "To" together.
    for (const char* pair : {"AV", "To", "Ta"}) {
        const std::string s(pair);
        EXPECT_LT(width(s, 100), width(s.substr(0, 1), 100) + width(s.substr(1), 100)) << pair;
        const ShapedLine line = TextShaper::shape(*bold, s, 100);
        const float plain = static_cast<float>(bold->advance(line.glyphs[0])) * line.scale;
        EXPECT_LT(line.pens[1], plain) << pair;
    }

    // Widths scale with the size (within the rounding up of each line).
    for (const char* text : {"$57944", "Dining Room 0/3 bought", "BIN"}) {
        const int w20 = width(text, 20), w40 = width(text, 40), w80 = width(text, 80);
        EXPECT_NEAR(w40, 2 * w20, 2) << text;
        EXPECT_NEAR(w80, 2 * w40, 2) << text;
        EXPECT_LT(width(text, 39), w40) << text;
    }
    // Sizes are clamped to what the text component draws.
    EXPECT_EQ(width("W", 1), width("W", TextShaper::kMinPixelSize));
    EXPECT_EQ(width("W", 5000), width("W", TextShaper::kMaxPixelSize));

    // The outline adds its width on both sides; the regular face is narrower than the bold one.
    for (int px : {12, 24, 40, 96}) {
        const int o = TextShaper::outlinePixels(px);
        EXPECT_EQ(TextMetrics::width("$120", px, true, true), TextMetrics::width("$120", px, true, false) + 2.f * o) << px;
        EXPECT_LT(TextMetrics::width("$120", px, false, false), TextMetrics::width("$120", px, true, false)) << px;
    }
    // Digits are not kerned: a number is as wide as its advances, rounded up once.
    long units = 0;
    for (char c : std::string("$2147483647")) units += bold->advance(bold->glyph(c));
    EXPECT_EQ(width("$2147483647", 40), static_cast<int>(std::ceil(static_cast<float>(units) * bold->scaleFor(40.f))));
}

TEST_F(TextMeasure, DrawsALineTheSizeItMeasuresWithAnOutlineAllRound) {
    const ShapedLine line = TextShaper::shape(*bold, "Sunpetal $32", 28);
    const CoverageBitmap fill = TextRasterizer::fill(*bold, line);
    ASSERT_EQ(fill.width, line.width);
    ASSERT_EQ(fill.height, line.height);
    const int inked = static_cast<int>(std::count_if(fill.alpha.begin(), fill.alpha.end(), [](auto a) { return a > 128; }));
    EXPECT_GT(inked, fill.width * fill.height / 10);
    const CoverageBitmap outline = TextRasterizer::outline(fill, 3);
    EXPECT_EQ(outline.width, fill.width + 6);
    EXPECT_EQ(outline.height, fill.height + 6);
    const int outlined = static_cast<int>(std::count_if(outline.alpha.begin(), outline.alpha.end(), [](auto a) { return a > 128; }));
    EXPECT_GT(outlined, inked);
    EXPECT_TRUE(TextRasterizer::fill(*bold, TextShaper::shape(*bold, "", 28)).alpha.empty());
    EXPECT_TRUE(TextRasterizer::outline(CoverageBitmap{}, 3).alpha.empty());
}

// Layout's measure is the drawn line's width: what TextMetrics says is the picture the
// renderer's line cache draws, at every size and style the HUD uses.
TEST_F(TextMeasure, LayoutMeasuresExactlyTheLinesTheRendererDraws) {
    TextLineCache cache;
    for (const char* text : {"$0", "$2147483647", "Dining Room 0/3 bought", "Table 3", "+300", "Speed 0>1", "W"}) {
        for (int px = 10; px <= 90; px += 7) {
            for (const bool b : {false, true}) {
                for (const bool outline : {false, true}) {
                    const TextLineCache::Line* line = cache.line(text, px, b, outline);
                    ASSERT_NE(line, nullptr);
                    const auto& drawn = outline ? line->outline : line->fill;
                    ASSERT_NE(drawn, nullptr);
                    EXPECT_EQ(TextMetrics::width(text, px, b, outline), static_cast<float>(drawn->width()))
                        << text << " at " << px << (b ? " bold" : "") << (outline ? " outlined" : "");
                    EXPECT_EQ(TextMetrics::lineHeight(px, b), static_cast<float>(line->fill->height())) << px;
                }
            }
        }
    }
    EXPECT_EQ(cache.line("", 30, true, true), nullptr);
}

// A cache that has drawn many sizes draws a line exactly like a fresh one.
TEST_F(TextMeasure, ALineAfterManySizesEqualsTheLineOfAFreshCache) {
    TextLineCache busy;
    for (int px = 8; px < 70; ++px) busy.line("$" + std::to_string(px * 37), px, true, true);
    for (int px : {14, 33, 52}) {
        TextLineCache fresh;
        const TextLineCache::Line* a = busy.line("$1234", px, true, true);
        const TextLineCache::Line* b = fresh.line("$1234", px, true, true);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->fill->pixels(), b->fill->pixels()) << px;
        EXPECT_EQ(a->outline->pixels(), b->outline->pixels()) << px;
    }
    // Lines not used for a while are dropped.
    for (int i = 0; i < 130; ++i) busy.endFrame();
    EXPECT_EQ(busy.size(), 0u);
}

// Alignment happens once, in the draw data: the arranger puts every UI text and label into the
// box it is drawn in, whole pixels, as wide as the line is drawn.
TEST_F(TextMeasure, TheArrangerPlacesEveryTextInItsDrawnBox) {
    RenderList list;
    list.camera.setViewport(540, 960);
    struct Case {
        TextAlign align;
        float left;  ///< of the box, for a line anchored at x = 270
    };
    const int w = width("Dining Room 0/3 bought", 34);
    const Case cases[] = {{TextAlign::Left, 270.f}, {TextAlign::Center, std::round(270.f - 0.5f * w)}, {TextAlign::Right, 270.f - w}};
    for (const Case& c : cases) {
        UiText t;
        t.text = "Dining Room 0/3 bought";
        t.pixelSize = 33.6f;  // drawn at 34
        t.position = {270.f, 500.3f};
        t.align = c.align;
        t.outlineColor = {0, 0, 0, 1};
        list.addUi(t);
    }
    WorldLabel label;
    label.text = "Table 3";
    label.pixelSize = 20.f;
    label.position = list.camera.position() + list.camera.forward() * 5.f;  // the screen's middle
    list.labels.push_back(label);
    RenderListArranger().arrange(list);
    const float h = TextMetrics::lineHeight(34, true);
    for (std::size_t i = 0; i < 3; ++i) {
        const ScreenRect& box = std::get<UiText>(list.ui[i]).box;
        EXPECT_EQ(box.x, cases[i].left) << i;
        EXPECT_EQ(box.w, static_cast<float>(w)) << i;
        EXPECT_EQ(box.h, h) << i;
        EXPECT_EQ(box.y, std::round(500.3f - 0.5f * h)) << i;
    }
    const ScreenRect& l = list.labels[0].box;
    EXPECT_EQ(l.w, TextMetrics::width("Table 3", 20, true, false));
    EXPECT_NEAR(l.x + 0.5f * l.w, 270.f, 1.f);
    EXPECT_NEAR(l.y + 0.5f * l.h, 480.f, 1.f);
}

}  // namespace
}  // namespace sp
