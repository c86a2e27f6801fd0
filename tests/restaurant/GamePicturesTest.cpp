/*
 * Checks the game's pictures by their properties rather than against stored images: alpha at
 * corners and middle, differences between dishes, and one shared picture per name. The first two
 * tests call UiImages directly; the last goes through PictureLibrary and needs
 * GamePictures::registerAll to run first.
 */
#include <gtest/gtest.h>

#include "engine/render/PictureLibrary.h"
#include "restaurant/art/GamePictures.h"
#include "restaurant/art/UiImages.h"

namespace sp {
namespace {

TEST(UiImages, PicturesHaveTransparentCornersAndVisibleMiddle) {
    std::vector<std::shared_ptr<Texture>> all = {UiImages::coin(),         UiImages::soundOn(),
                                                 UiImages::soundOff(),     UiImages::joystickKnob(),
                                                 UiImages::hintHand(),     UiImages::roundButton()};
    for (const auto& name : UiImages::knownDishes()) all.push_back(UiImages::dishPicture(name));
    all.push_back(UiImages::dishPicture("Unknown dish"));
    all.push_back(UiImages::orderBubble("Burger"));
    for (const auto& t : all) {
        SCOPED_TRACE(t->name());
        EXPECT_EQ(t->pixel(0, 0).a, 0);
        EXPECT_EQ(t->pixel(t->width() - 1, t->height() - 1).a, 0);
        int visible = 0;
        for (int y = t->height() / 4; y < t->height() * 3 / 4; ++y)
            for (int x = t->width() / 4; x < t->width() * 3 / 4; ++x) visible += t->pixel(x, y).a > 128;
        // The count covers the middle half in each direction. For an 80 by 80 picture that is 1600
        // pixels, of which more than 160 must be over half opaque.
        EXPECT_GT(visible, t->width() * t->height() / 40);
    }
}

TEST(UiImages, DishPicturesDiffer) {
    const auto& names = UiImages::knownDishes();
    // Writing i + 1 < size() avoids the unsigned wrap of size() - 1 on an empty list.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        EXPECT_NE(UiImages::dishPicture(names[i])->pixels(), UiImages::dishPicture(names[i + 1])->pixels());
    }
}

TEST(GamePictures, EveryNameResolvesOnceAfterRegistering) {
    GamePictures::registerAll();
    for (const auto& name : GamePictures::names()) {
        SCOPED_TRACE(name);
        const auto p = PictureLibrary::get(name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, PictureLibrary::get(name));  // painted once, then shared
    }
}

}  // namespace
}  // namespace sp
