// The HUD's money counter holds every 32-bit amount: the pill grows with the text, the text
// shrinks only when the row has no more room, and the drawn text never leaves the pill nor meets
// the coin or the sound button. Checked on the boxes the GL renderer really drew.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "engine/ui/UiPillLayout.h"
#include "phone/PhoneGame.h"
#include "restaurant/GameManager.h"

namespace sp::test {
namespace {

struct Amount {
    int32_t value;
    const char* picture;  ///< file name of its HUD picture, or null
};

const Amount kAmounts[] = {{0, nullptr},
                           {9999, "hud-9999.png"},
                           {57944, "hud-57944.png"},
                           {-57944, nullptr},
                           {2147483647, "hud-2147483647.png"},
                           {INT32_MIN, "hud-negative.png"}};

class MoneyCounter : public ::testing::TestWithParam<Screen> {};

TEST_P(MoneyCounter, EveryAmountFitsThePillClearOfTheCoinAndTheSoundButton) {
    const Screen screen = GetParam();
    PhoneGame game;
    if (!game.open(screen, "", 1)) GTEST_SKIP() << game.error;
    game.frames(3);
    GameManager& gm = *game.world().findFirst<GameManager>();
    // Each amount is measured as drawn: the counter shows it at once instead of counting to it.
    game.world().findFirst<CanvasUiManager>()->countSeconds = 0.f;
    UiPillLayout& pill = *game.world().findObject("MoneyPanel")->getComponent<UiPillLayout>();
    const float scale = game.canvas().scale();
    const ScreenRect whole{0.f, 0.f, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    for (const Amount& a : kAmounts) {
        SCOPED_TRACE("$" + std::to_string(a.value) + " on " + screen.name());
        gm.collectedMoney = a.value;
        gm.ShowAndSave();
        game.frame(true);
        const std::string text = "$" + std::to_string(a.value);
        ScreenRect box;
        ASSERT_TRUE(game.textBox(text, box)) << "the counter was not drawn";
        const ScreenRect panel = game.rectOf("MoneyPanel"), coin = game.rectOf("MoneyIcon"),
                         sound = game.rectOf("SoundButton");
        EXPECT_TRUE(inside(box, panel)) << str(box) << " in " << str(panel);
        EXPECT_FALSE(overlap(box, coin)) << str(box) << " meets the coin " << str(coin);
        EXPECT_FALSE(overlap(box, sound)) << str(box) << " meets the sound button " << str(sound);
        EXPECT_FALSE(overlap(panel, sound)) << str(panel) << " meets the sound button " << str(sound);
        EXPECT_TRUE(inside(coin, panel)) << str(coin) << " in " << str(panel);
        // Nor any other button of the HUD (the reload and reward buttons share the top rows).
        for (UiButtonElement* b : game.world().findAll<UiButtonElement>()) {
            if (!b->object().activeInHierarchy()) continue;
            const ScreenRect r = game.rectOf(b->object().name());
            EXPECT_FALSE(overlap(box, r)) << str(box) << " meets " << b->object().name() << " " << str(r);
            EXPECT_FALSE(overlap(panel, r)) << str(panel) << " meets " << b->object().name() << " " << str(r);
        }
        EXPECT_TRUE(inside(panel, whole)) << str(panel);
        EXPECT_TRUE(pill.fits());
        // Up to five digits the text keeps its size: only the pill grows.
        if (a.value >= 0 && a.value <= 99999) {
            EXPECT_EQ(pill.appliedPixelSize(), static_cast<int>(std::lround(40.f * scale)));
        }
        if (a.picture && screen.width == 540) {
            const std::string path = shotPath(a.picture);
            if (!path.empty()) {
                EXPECT_TRUE(game.screenshot(path, 0, 240));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, MoneyCounter,
                         ::testing::Values(Screen{540, 960, 0.f, 0.f}, Screen{720, 1280, 320.f, 0.f},
                                           Screen{1080, 2400, 420.f, 110.f}, Screen{1280, 720, 320.f, 0.f}),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace sp::test
