// Every phone screen: the HUD lays out from the screen's size, density and notch; the money
// counter, its coin, the buttons and the hint are fully on screen, below the notch and clear of
// each other; the camera keeps the player and the nearest tables in view.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/UiButtonElement.h"
#include "phone/PhoneGame.h"
#include "restaurant/GameManager.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/Table.h"

namespace sp::test {
namespace {

struct Item {
    std::string name;
    ScreenRect rect;
};

/// What the HUD shows in the frame just drawn: the money pill, every active button, the hint
/// panel (while shown) and the drawn money text.
std::vector<Item> hudItems(PhoneGame& game) {
    std::vector<Item> items;
    const float scale = game.canvas().scale();
    for (UiElement* e : game.canvas().elementsInOrder()) {
        const std::string& name = e->object().name();
        const bool button = dynamic_cast<UiButtonElement*>(e) != nullptr;
        if (!button && name != "MoneyPanel" && name != "DragToMove") continue;
        glm::vec2 mn, mx;
        e->screenRect(scale, mn, mx);
        items.push_back({name, {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}});
    }
    const std::string money = game.world().findFirst<GameManager>() ? "$" + std::to_string(
                                                                                game.world().findFirst<GameManager>()->collectedMoney)
                                                                          : "";
    ScreenRect box;
    if (game.textBox(money, box)) items.push_back({"money text", box});
    return items;
}

/// `fresh`: the banner was made for this screen (after a resize it keeps the width it was made
/// with, centred, until it is reloaded).
void checkHud(PhoneGame& game, const Screen& s, glm::ivec2 size, bool fresh = true) {
    const ScreenRect whole{0.f, 0.f, static_cast<float>(size.x), static_cast<float>(size.y)};
    const ScreenRect safe{0.f, 0.f, static_cast<float>(size.x), static_cast<float>(size.y) - s.notch};
    const std::vector<Item> items = hudItems(game);
    ASSERT_GE(items.size(), 4u);  // pill, sound button, hint, money text
    for (const Item& i : items) {
        EXPECT_TRUE(inside(i.rect, whole)) << i.name << " " << str(i.rect) << " is cut off";
        EXPECT_TRUE(inside(i.rect, safe)) << i.name << " " << str(i.rect) << " is under the notch";
    }
    for (std::size_t a = 0; a < items.size(); ++a)
        for (std::size_t b = a + 1; b < items.size(); ++b) {
            const bool textInPill = (items[a].name == "MoneyPanel" && items[b].name == "money text") ||
                                    (items[b].name == "MoneyPanel" && items[a].name == "money text");
            if (textInPill) continue;
            EXPECT_FALSE(overlap(items[a].rect, items[b].rect))
                << items[a].name << " " << str(items[a].rect) << " meets " << items[b].name << " " << str(items[b].rect);
        }
    // The ad banner: along the bottom, full width, its height from the density, clear of the HUD.
    const ScreenRect banner = game.session().adScreen().bannerRect();
    ASSERT_GT(banner.h, 0.f) << "no banner shown";
    if (fresh) {
        EXPECT_EQ(banner.w, static_cast<float>(size.x));
    }
    EXPECT_TRUE(inside(banner, whole));
    if (s.dpi > 0.f) {
        EXPECT_GE(banner.h, 50.f * s.dpi / 160.f - 1.f);
        EXPECT_LE(banner.h, 90.f * s.dpi / 160.f + 1.f);
    }
    for (const Item& i : items) EXPECT_FALSE(overlap(i.rect, banner)) << i.name << " " << str(i.rect) << " meets the banner";
    ScreenRect text;
    ASSERT_TRUE(game.textBox("$0", text) || game.textBox("$" + std::to_string(game.world().findFirst<GameManager>()->collectedMoney), text));
    EXPECT_TRUE(inside(text, game.rectOf("MoneyPanel")));
    EXPECT_FALSE(overlap(text, game.rectOf("MoneyIcon")));
}

/// The player and the two nearest active tables project into the view, below the HUD's top row.
void checkView(PhoneGame& game, glm::ivec2 size) {
    const Camera& cam = game.list().camera;
    const ScreenRect pill = game.rectOf("MoneyPanel");
    const float top = pill.y;  // nothing the player needs hides under the top row
    auto onScreen = [&](glm::vec3 p, const std::string& what) {
        const glm::vec3 s = cam.worldToScreen(p);
        EXPECT_GT(s.z, 0.f) << what;
        EXPECT_GE(s.x, 0.f) << what;
        EXPECT_LE(s.x, static_cast<float>(size.x)) << what;
        EXPECT_GE(s.y, 0.f) << what;
        EXPECT_LE(s.y, top) << what << " is under the HUD";
    };
    const glm::vec3 player = game.world().findFirst<PlayerManager>()->object().position();
    onScreen(player + glm::vec3(0.f, 1.f, 0.f), "the player");
    std::vector<Table*> tables = game.world().findAll<Table>();
    std::sort(tables.begin(), tables.end(), [&](Table* a, Table* b) {
        return glm::distance(a->object().position(), player) < glm::distance(b->object().position(), player);
    });
    for (std::size_t i = 0; i < std::min<std::size_t>(2, tables.size()); ++i)
        onScreen(tables[i]->object().position(), tables[i]->object().name());
}

class ScreenSize : public ::testing::TestWithParam<Screen> {};

// Drawn on an OpenGL ES 3.0 context, as on the phone (the money counter test uses desktop GL).
TEST_P(ScreenSize, HudOnScreenClearOfTheNotchAndOfItselfWithThePlayerInView) {
    const Screen s = GetParam();
    PhoneGame game;
    if (!game.open(s, "", 1, nullptr, true)) GTEST_SKIP() << game.error;
    ASSERT_TRUE(game.renderer().gles());
    ASSERT_EQ(game.window().drawableSize(), glm::ivec2(s.width, s.height));
    game.frames(90, true);
    checkHud(game, s, game.viewport());
    checkView(game, game.viewport());
    const std::string path = shotPath("screen-" + s.name() + ".png");
    if (!path.empty()) {
        EXPECT_TRUE(game.screenshot(path, 0, 0, true));
    }
}

INSTANTIATE_TEST_SUITE_P(Phones, ScreenSize,
                         ::testing::Values(Screen{720, 1280, 320.f, 0.f}, Screen{1080, 2400, 420.f, 110.f},
                                           Screen{1440, 3200, 560.f, 140.f}, Screen{1536, 2048, 264.f, 0.f},
                                           Screen{1280, 720, 320.f, 0.f}),
                         [](const auto& info) { return info.param.name(); });

// The window is resized while playing (a phone turned, a desktop window dragged): the HUD and
// the view follow the new size from the next frame.
TEST(ScreenResize, TheHudFollowsAWindowResizedWhilePlaying) {
    const Screen s{720, 1280, 320.f, 0.f};
    PhoneGame game;
    if (!game.open(s, "", 1)) GTEST_SKIP() << game.error;
    game.frames(30, true);
    game.window().setSize(1280, 720);
    game.frames(5, true);
    if (game.window().drawableSize() != glm::ivec2(1280, 720)) GTEST_SKIP() << "this video driver does not resize";
    EXPECT_EQ(game.session().input().screenSize(), glm::vec2(1280, 720));
    EXPECT_EQ(game.viewport(), glm::ivec2(1280, 720));
    checkHud(game, s, game.viewport(), false);
    checkView(game, game.viewport());
}

}  // namespace
}  // namespace sp::test
