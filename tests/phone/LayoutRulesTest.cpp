// Layout rules of the picture at every phone and tablet size: the camera never shows more than
// a tenth of the screen of empty clear colour wherever the cook stands, and the opening frame
// shows the first pad to buy, its price and the cook, clear of the HUD and the banner.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/MainCamera.h"
#include "engine/ui/UiCanvas.h"
#include "phone/PhoneGame.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/NextGoalGuide.h"
#include "restaurant/PlayerManager.h"

namespace sp::test {
namespace {

const Screen kScreens[] = {Screen{540, 960, 0.f, 0.f}, Screen{720, 1280, 320.f, 0.f}, Screen{1080, 2400, 420.f, 110.f},
                           Screen{2048, 1536, 264.f, 0.f}, Screen{1280, 720, 320.f, 0.f}};

std::string screenName(const ::testing::TestParamInfo<Screen>& info) { return info.param.name(); }

/// The share of the last frame's pixels that show the clear colour (nothing drawn there).
double voidShare(PhoneGame& game) {
    const glm::ivec2 size = game.viewport();
    const std::vector<std::uint8_t> px = game.renderer().readPixels(size);
    const glm::vec4 clear = game.list().clearColor;
    const int want[3] = {static_cast<int>(std::lround(clear.r * 255.f)), static_cast<int>(std::lround(clear.g * 255.f)),
                         static_cast<int>(std::lround(clear.b * 255.f))};
    std::size_t empty = 0;
    const std::size_t count = static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y);
    for (std::size_t i = 0; i < count; ++i) {
        bool same = true;
        for (int c = 0; c < 3; ++c) same = same && std::abs(static_cast<int>(px[i * 4 + c]) - want[c]) <= 2;
        if (same) ++empty;
    }
    return static_cast<double>(empty) / static_cast<double>(count);
}

struct Spot {
    const char* name;
    glm::vec3 at;
};
// The far corners of what the cook can reach: the back and front corners of the outer rooms
// (the street edge stops the cook at the front), the middle of the back wall and of the front.
const Spot kSpots[] = {{"back left", {-29.f, 0.f, 6.2f}},   {"back right", {29.f, 0.f, 6.2f}},
                       {"front left", {-29.f, 0.f, -6.5f}}, {"front right", {29.f, 0.f, -6.5f}},
                       {"back middle", {0.f, 0.f, 4.2f}},   {"front middle", {1.f, 0.f, -6.5f}}};

class LayoutRules : public ::testing::TestWithParam<Screen> {};

TEST_P(LayoutRules, AtMostATenthOfTheScreenIsEmptyWhereverTheCookStands) {
    const Screen s = GetParam();
    PhoneGame game;
    if (!game.open(s, "", 1)) GTEST_SKIP() << game.error;
    game.frames(5, true);  // the camera learns the screen's size from the drawn frame
    SceneObject& cook = game.world().findFirst<PlayerManager>()->object();
    for (const Spot& spot : kSpots) {
        cook.setPosition(spot.at);
        game.frames(120, true);  // the camera settles
        const double share = voidShare(game);
        EXPECT_LE(share, 0.10) << s.name() << " at the " << spot.name << ": " << share * 100.0 << " % empty";
        if (std::string(spot.name) == "front left" || std::getenv("LAYOUT_ALL_SPOTS")) {
            if (const std::string path = shotPath("layout-" + s.name() + "-" + spot.name + ".png"); !path.empty())
                game.screenshot(path, 0, 0, true);
        }
    }
}

TEST_P(LayoutRules, TheOpeningFrameShowsTheFirstPadItsPriceAndTheCookClearOfTheHud) {
    const Screen s = GetParam();
    PhoneGame game;
    if (!game.open(s, "", 1)) GTEST_SKIP() << game.error;
    game.frames(60, true);
    const Camera& cam = game.list().camera;
    const glm::ivec2 size = game.viewport();
    const ScreenRect banner = game.session().adScreen().bannerRect();
    const float bottom = banner.h > 0.f ? banner.y + banner.h : 0.f;
    const float top = static_cast<float>(size.y) - s.notch;
    std::vector<std::pair<std::string, ScreenRect>> hud;
    const float scale = game.canvas().scale();
    for (UiElement* e : game.canvas().elementsInOrder()) {
        if (e->object().name().rfind("Joystick", 0) == 0) continue;  // shown only under a finger
        glm::vec2 mn, mx;
        e->screenRect(scale, mn, mx);
        hud.push_back({e->object().name(), {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}});
    }
    auto inView = [&](glm::vec3 world, const std::string& what) {
        const glm::vec3 p = cam.worldToScreen(world);
        EXPECT_GT(p.z, 0.f) << what;
        EXPECT_GE(p.x, 0.f) << what << " is off the left edge";
        EXPECT_LE(p.x, static_cast<float>(size.x)) << what << " is off the right edge";
        EXPECT_GE(p.y, bottom) << what << " is under the banner or off the bottom";
        EXPECT_LE(p.y, top) << what << " is off the top or under the notch";
        for (const auto& [name, r] : hud)
            EXPECT_FALSE(p.x > r.x && p.x < r.x + r.w && p.y > r.y && p.y < r.y + r.h)
                << what << " lies under " << name << " " << str(r);
    };
    BuyPoint* first = nullptr;
    for (BuyPoint* bp : game.world().findAll<BuyPoint>())
        if (bp->srNo == 1) first = bp;
    ASSERT_NE(first, nullptr);
    inView(first->object().position(), "the first pad");
    inView(first->object().position() + glm::vec3(0.f, 2.9f, 0.f), "the first pad's price");
    inView(game.world().findFirst<PlayerManager>()->object().position() + glm::vec3(0.f, 1.f, 0.f), "the cook");
    if (const std::string path = shotPath("opening-" + s.name() + ".png"); !path.empty()) game.screenshot(path, 0, 0, true);
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutRules, ::testing::ValuesIn(kScreens), screenName);

}  // namespace
}  // namespace sp::test
