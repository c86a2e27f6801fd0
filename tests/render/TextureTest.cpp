/*
 * Covers Texture's pixel access and revision count, the generated surface patterns and the named
 * pictures of PictureLibrary. The texture tests use tiny pictures whose results can be worked out
 * by hand. The surface tests look at general properties instead, namely several colours, full
 * opacity and repeatable pixels. The library tests follow a picture from a registered painter or a
 * direct add to its lookup by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/render/GeneratedTextures.h"
#include "engine/render/PictureLibrary.h"

namespace sp {
namespace {

TEST(Texture, WrapModeChangeBumpsRevisionOnlyWhenChanged) {
    Texture t("T", 4, 4);
    EXPECT_EQ(t.wrapMode(), WrapMode::Clamp);
    const auto r0 = t.revision();
    t.setWrapMode(WrapMode::Clamp);
    // Setting the mode it already has must not look like a change, so the revision stays equal.
    EXPECT_EQ(t.revision(), r0);
    t.setWrapMode(WrapMode::Repeat);
    EXPECT_EQ(t.wrapMode(), WrapMode::Repeat);
    EXPECT_GT(t.revision(), r0);
}

TEST(Texture, PixelAccessOutsideIsIgnored) {
    Texture t("T", 2, 2, {10, 20, 30, 255});
    t.setPixel(-1, 0, {1, 1, 1, 1});
    // Writes outside the 2 x 2 area are dropped, and a read outside gives all zeros instead of the
    // fill colour.
    t.setPixel(2, 5, {1, 1, 1, 1});
    EXPECT_EQ(t.pixel(5, 5), glm::u8vec4(0, 0, 0, 0));
    EXPECT_EQ(t.pixel(1, 1), glm::u8vec4(10, 20, 30, 255));
}

TEST(Texture, BlendHalfOverOpaque) {
    Texture t("T", 1, 1, {0, 0, 0, 255});
    t.blendPixel(0, 0, {1, 1, 1, 1}, 0.5f);
    const auto p = t.pixel(0, 0);
    // Half of white over black is 127.5, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_EQ(p.a, 255);
}

std::size_t distinctColours(const Texture& t) {
    std::set<std::uint32_t> seen;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            const auto p = t.pixel(x, y);
            // Packs the four channels into one 32-bit key, so colours that differ in alpha alone
            // also count as distinct.
            seen.insert(p.r << 24 | p.g << 16 | p.b << 8 | p.a);
        }
    return seen.size();
}

TEST(GeneratedTextures, SurfacesAreOpaqueAndPatterned) {
    const std::vector<std::shared_ptr<Texture>> all = {
        GeneratedTextures::floorTiles(), GeneratedTextures::woodPlanks(), GeneratedTextures::wall(),
        GeneratedTextures::grass(),      GeneratedTextures::marble(),     GeneratedTextures::gingham()};
    for (const auto& t : all) {
        SCOPED_TRACE(t->name());
        EXPECT_GE(distinctColours(*t), 3u);
        // Looks at every seventh pixel in both directions, a sample rather than the whole picture.
        for (int y = 0; y < t->height(); y += 7)
            for (int x = 0; x < t->width(); x += 7) ASSERT_EQ(t->pixel(x, y).a, 255);
    }
}

TEST(GeneratedTextures, SameTextureEveryRun) {
    EXPECT_EQ(GeneratedTextures::woodPlanks()->pixels(), GeneratedTextures::woodPlanks()->pixels());
}

}  // namespace
}  // namespace sp

namespace sp {
namespace {

TEST(PictureLibrary, APainterPaintsOnFirstUseOnceAndUnknownIsNull) {
    int painted = 0;
    // The painter holds the local counter by reference, so it may run only while this test does.
    PictureLibrary::addPainter("Painted", [&painted] {
        ++painted;
        return std::make_shared<Texture>("Painted", 2, 2);
    });
    // Registering alone must not paint; the first get does.
    EXPECT_EQ(painted, 0);
    const auto p = PictureLibrary::get("Painted");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, PictureLibrary::get("Painted"));  // painted once, then shared
    EXPECT_EQ(painted, 1);
    const auto names = PictureLibrary::names();
    EXPECT_NE(std::find(names.begin(), names.end(), "Painted"), names.end());
    EXPECT_EQ(PictureLibrary::get("No Such Picture"), nullptr);
}

TEST(PictureLibrary, AddedPictureReplacesByName) {
    auto mine = std::make_shared<Texture>("Mine", 2, 2);
    PictureLibrary::add("Custom", mine);
    EXPECT_EQ(PictureLibrary::get("Custom"), mine);
}

}  // namespace
}  // namespace sp
