/*
 * Exercises the packing of small pictures into one shared atlas texture. place copies a picture's
 * pixels in and reports its slot, takeDirtyRows tells which rows need uploading, and clear makes
 * room again. A picture that has not changed keeps its slot, and one that does not fit is refused.
 */
#include "engine/render/TextAtlas.h"

#include <gtest/gtest.h>

using sp::TextAtlas;
using sp::Texture;

namespace {

Texture solid(int w, int h, std::uint8_t alpha) {
    Texture t("t", w, h, {255, 255, 255, alpha});
    return t;
}

std::uint8_t alphaAt(const TextAtlas& a, int x, int y) {
    // Pixels are RGBA rows, so alpha is the fourth byte: at width 64, pixel (1, 2) has it at (2 *
    // 64 + 1) * 4 + 3 = 519.
    return a.pixels()[(static_cast<std::size_t>(y) * a.width() + x) * 4 + 3];
}

}  // namespace

TEST(TextAtlas, PlacesPicturesWithoutOverlapAndCopiesTheirPixels) {
    TextAtlas atlas(64, 32);
    Texture a = solid(20, 10, 200), b = solid(30, 12, 100);
    TextAtlas::Slot sa, sb;
    ASSERT_TRUE(atlas.place(a, &sa));
    ASSERT_TRUE(atlas.place(b, &sb));
    EXPECT_EQ(sa.w, 20);
    EXPECT_EQ(sb.h, 12);
    // Side by side on the first shelf, with a clear gap between them.
    EXPECT_GE(sb.x, sa.x + sa.w + 1);
    EXPECT_EQ(alphaAt(atlas, sa.x, sa.y), 200);
    EXPECT_EQ(alphaAt(atlas, sb.x + sb.w - 1, sb.y + sb.h - 1), 100);
    EXPECT_EQ(alphaAt(atlas, sa.x + sa.w, sa.y), 0);  // the border stays see-through
}

TEST(TextAtlas, SamePictureKeepsItsPlaceAndAChangedOneMoves) {
    TextAtlas atlas(64, 64);
    Texture a = solid(10, 10, 255);
    TextAtlas::Slot first, again, changed;
    ASSERT_TRUE(atlas.place(a, &first));
    int lo = 0, hi = 0;
    EXPECT_TRUE(atlas.takeDirtyRows(&lo, &hi));
    EXPECT_LE(lo, first.y);
    EXPECT_GE(hi, first.y + first.h);
    ASSERT_TRUE(atlas.place(a, &again));
    EXPECT_EQ(again.x, first.x);
    EXPECT_EQ(again.y, first.y);
    EXPECT_FALSE(atlas.takeDirtyRows(&lo, &hi));  // nothing new to upload
    a.setPixel(0, 0, {255, 255, 255, 7});
    // Announces the edited pixels, so that the next place copies them again into a new slot; the
    // picture still counts as one entry.
    a.markChanged();
    ASSERT_TRUE(atlas.place(a, &changed));
    EXPECT_NE(changed.x, first.x);
    EXPECT_EQ(alphaAt(atlas, changed.x, changed.y), 7);
    EXPECT_EQ(atlas.size(), 1u);
}

TEST(TextAtlas, FullAtlasRefusesUntilCleared) {
    TextAtlas atlas(32, 16);
    Texture big = solid(30, 14, 255), tooBig = solid(40, 4, 255);
    TextAtlas::Slot s;
    // A width of 40 exceeds the atlas width of 32, so even an empty atlas refuses it.
    EXPECT_FALSE(atlas.place(tooBig, &s));
    ASSERT_TRUE(atlas.place(big, &s));
    Texture other = solid(30, 14, 128);
    // The first picture leaves just 2 pixels free in each direction, so a second 30 x 14 one has
    // to wait for clear.
    EXPECT_FALSE(atlas.place(other, &s));
    atlas.clear();
    EXPECT_EQ(atlas.size(), 0u);
    ASSERT_TRUE(atlas.place(other, &s));
    EXPECT_EQ(alphaAt(atlas, s.x, s.y), 128);
}
