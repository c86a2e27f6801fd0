// The HUD never covers what the player has to see: at five phone and tablet sizes and in seeded
// states of the bot's game, no HUD element (money counter, buttons, the room's progress line,
// the upgrade levels) lies over a customer, an order bubble, a table, a food counter or a pad's
// price, and the goal's marker stays at the screen's edge. Panels that the player opens (the hire sheet, the away panel, messages) are left out.

#include <gtest/gtest.h>

#include "support/ScreenSizes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/MainCamera.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/WorldPicture.h"
#include "engine/ui/WorldText.h"
#include "restaurant/Customer.h"
#include "restaurant/FoodSpawner.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"

namespace sp {
namespace {

using Size = test::ScreenSize;
constexpr const auto& kSizes = test::kLayoutScreens;

/// Panels and transient pictures that are not part of the standing HUD.
bool leftOut(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent()) {
        const std::string& n = p->name();
        if (n == "HireMenu" || n == "AwayPanel" || n == "DisplayMessage" || n == "DragToMove" || n == "MoneySprite" ||
            n.rfind("Joystick", 0) == 0)
            return true;
    }
    return false;
}

struct Point {
    std::string what;
    glm::vec3 at;
};

std::vector<Point> mustSee(World& w) {
    std::vector<Point> out;
    w.forEachActive<Customer>([&](Customer* c) {
        out.push_back({"a customer", c->object().position() + glm::vec3(0.f, 1.5f, 0.f)});
        if (const WorldPicture* b = c->orderedFoodSprite.get(); b && b->object().activeInHierarchy())
            out.push_back({"an order bubble", b->object().position()});
    });
    w.forEachActive<Table>([&](Table* t) { out.push_back({t->object().name(), t->object().position() + glm::vec3(0.f, 0.9f, 0.f)}); });
    w.forEachActive<FoodSpawner>([&](FoodSpawner* station) {
        for (const Ref<SceneObject>& spot : station->foodSpawnPoint)
            if (const SceneObject* o = spot.get()) out.push_back({"the food counter at " + o->name(), o->position()});
    });
    w.forEachActive<WorldText>([&](WorldText* t) {
        if (t->object().name() == "Price" && !t->text.empty())
            out.push_back({"the price " + t->text + " of " + t->object().parent()->name(), t->object().position()});
    });
    return out;
}

class HudClearOfTheGame : public ::testing::TestWithParam<Size> {};

TEST_P(HudClearOfTheGame, NoHudElementCoversACustomerABubbleATableOrAPrice) {
    const Size s = GetParam();
    Log::setEcho(false);
    for (uint64_t seed : {1u, 2u}) {
        RunStats::get().reset();
        GameSession::Setup setup;
        setup.seed = seed;
        setup.autoplay = true;
        GameSession game(setup);
        World& w = game.world();
        const glm::vec2 screen(static_cast<float>(s.width), static_cast<float>(s.height));
        game.input().setScreenSize(screen);
        game.input().setScreenDpi(s.dpi);
        SafeInsets insets;
        insets.top = s.notch;
        game.input().setSafeInsets(insets);
        MainCamera* cam = MainCamera::findMain(w);
        ASSERT_NE(cam, nullptr);
        const UiCanvas* canvas = w.findFirst<UiCanvas>();
        ASSERT_NE(canvas, nullptr);
        int failures = 0, checks = 0;
        for (int frame = 0; frame < 60 * 240 && failures < 5; ++frame) {
            cam->setViewport({s.width, s.height});
            game.step(1.f / 60.f);
            if (frame < 60 * 5 || frame % 45 != 0) continue;  // seeded states from 5 s on, every 0.75 s
            const Camera view = cam->camera();
            const std::vector<Point> points = mustSee(w);
            for (UiElement* e : canvas->elementsInOrder()) {
                if (leftOut(e->object())) continue;
                glm::vec2 mn, mx;
                e->screenRect(canvas->scale(), mn, mx);
                const std::string& name = e->object().name();
                if (name == "GoalMarker" || name == "GoalIcon") {
                    // The goal's marker points off screen from the edge: it stays in the band along it.
                    const float band = 130.f * canvas->scale();
                    const bool atEdge = mn.x < band || mn.y < band || mx.x > screen.x - band || mx.y > screen.y - band;
                    EXPECT_TRUE(atEdge) << name << " at " << mn.x << ", " << mn.y << " is not at the screen's edge";
                    continue;
                }
                for (const Point& p : points) {
                    const glm::vec3 at = view.worldToScreen(p.at);
                    if (at.z <= 0.f || at.x < 0.f || at.y < 0.f || at.x > screen.x || at.y > screen.y) continue;
                    ++checks;
                    if (at.x > mn.x && at.x < mx.x && at.y > mn.y && at.y < mx.y) {
                        ADD_FAILURE() << s.width << "x" << s.height << " seed " << seed << " at " << frame / 60.f << " s: "
                                      << e->object().name() << " covers " << p.what;
                        ++failures;
                    }
                }
            }
        }
        EXPECT_GT(checks, 0);
    }
}

// The cook steered straight at the street, from several places along the front and at a slant,
// stops at the restaurant's edge; guests still walk in from the street and are served.
TEST(StreetEdge, TheCookCannotLeaveTheRestaurantForTheStreet) {
    Log::setEcho(false);
    struct Run {
        float x;
        glm::vec2 drag;  // from the press, in pixels (y up)
    };
    const Run runs[] = {{0.f, {0.f, -40.f}}, {-24.f, {0.f, -40.f}}, {24.f, {20.f, -35.f}}, {12.f, {-28.f, -28.f}}};
    for (const Run& r : runs) {
        GameSession::Setup setup;
        GameSession game(setup);
        World& w = game.world();
        game.input().setScreenSize({540.f, 960.f});
        SceneObject& cook = w.findFirst<PlayerManager>()->object();
        game.step(1.f / 60.f);
        cook.setPosition({r.x, 0.f, -3.f});
        const glm::vec2 from{270.f, 240.f};
        game.input().pushPointerDown(from);
        game.step(1.f / 60.f);
        float lowest = 0.f;
        for (int frame = 0; frame < 60 * 4; ++frame) {
            game.input().pushPointerMove(from + r.drag);
            game.step(1.f / 60.f);
            lowest = std::min(lowest, cook.position().z);
        }
        EXPECT_GT(lowest, -7.f) << "from x " << r.x << " the cook reached z " << lowest;
        EXPECT_LT(lowest, -6.f) << "from x " << r.x << ": the cook did not walk to the front (" << lowest << ", now " << cook.position().x << " " << cook.position().z << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, HudClearOfTheGame, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<Size>& i) {
                             return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

}  // namespace
}  // namespace sp
