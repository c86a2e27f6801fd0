// The guide to the next goal covers nothing the player has to see: at five phone and tablet
// sizes and in seeded states of the bot's game, the goal's marker at the screen edge (and the
// goal's icon in it) lies over no customer, order bubble or pad price, and stays at the edge; the
// ring on the goal lies flat on the floor under the customers, bubbles, prices and bills seen over it.

#include <gtest/gtest.h>

#include "support/ScreenSizes.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MainCamera.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImageElement.h"
#include "engine/ui/WorldPicture.h"
#include "engine/ui/WorldText.h"
#include "restaurant/ContactKinds.h"
#include "restaurant/Customer.h"
#include "restaurant/HudGiveWay.h"
#include "restaurant/NextGoalGuide.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/RunStats.h"

namespace sp {
namespace {

using Size = test::ScreenSize;
constexpr const auto& kSizes = test::kLayoutScreens;

/// Something seen in the world: where it is, and the height of its top.
struct Seen {
    std::string what;
    glm::vec3 at;
    float top;
};

std::vector<Seen> mustSee(World& w) {
    std::vector<Seen> out;
    w.forEachActive<Customer>([&](Customer* c) {
        const glm::vec3 p = c->object().position();
        out.push_back({"a customer", p + glm::vec3(0.f, 1.5f, 0.f), p.y + 1.8f});
        if (const WorldPicture* b = c->orderedFoodSprite.get(); b && b->object().activeInHierarchy())
            out.push_back({"an order bubble", b->object().position(), b->object().position().y});
    });
    // The bills lying on the floor: the top of the drawn note (the bill's child) counts.
    w.forEachActive<BoxCollider>([&](BoxCollider* c) {
        if (c->layer != static_cast<uint8_t>(ContactKind::Bill)) return;
        const SceneObject& bill = c->object();
        float top = bill.position().y;
        for (const SceneObject* note : bill.children()) top = std::max(top, note->position().y);
        out.push_back({"a bill", bill.position(), top});
    });
    w.forEachActive<WorldText>([&](WorldText* t) {
        if (t->object().name() == "Price" && !t->text.empty())
            out.push_back({"the price " + t->text + " of " + t->object().parent()->name(), t->object().position(),
                           t->object().position().y});
    });
    return out;
}

bool inside(const glm::vec2& p, const glm::vec2& mn, const glm::vec2& mx) {
    return p.x > mn.x && p.x < mx.x && p.y > mn.y && p.y < mx.y;
}

/// Checks one state of the game: the marker and its icon at the edge and over nothing, the ring
/// under everything seen over it. Counts the states in which each was shown.
struct GuideChecker {
    glm::vec2 screen;
    int markerStates = 0, ringStates = 0, failures = 0;

    void check(World& w, const std::string& when) {
        const MainCamera* cam = MainCamera::findMain(w);
        const UiCanvas* canvas = w.findFirst<UiCanvas>();
        const NextGoalGuide* guide = w.findFirst<NextGoalGuide>();
        ASSERT_TRUE(cam && canvas && guide);
        const Camera view = cam->camera();
        const std::vector<Seen> seen = mustSee(w);
        for (const UiImageElement* e : {guide->edgeMarker.get(), guide->edgeIcon.get()}) {
            if (!e || !e->object().activeInHierarchy()) continue;
            ++markerStates;
            glm::vec2 mn, mx;
            e->screenRect(canvas->scale(), mn, mx);
            const float band = 130.f * canvas->scale();
            EXPECT_TRUE(mn.x < band || mn.y < band || mx.x > screen.x - band || mx.y > screen.y - band)
                << when << e->object().name() << " left the screen's edge";
            for (const Seen& p : seen) {
                const glm::vec3 at = view.worldToScreen(p.at);
                if (at.z <= 0.f) continue;
                if (inside(glm::vec2(at), mn, mx)) {
                    ADD_FAILURE() << when << e->object().name() << " covers " << p.what;
                    ++failures;
                }
            }
        }
        const SceneObject* ring = guide->goalRing.get();
        if (!ring || !ring->activeInHierarchy()) return;
        ++ringStates;
        const glm::vec3 c = ring->position();
        const glm::vec3 scale = ring->lossyScale();
        const float ringTop = c.y + 0.5f * scale.y;
        const float radius = 0.5f * std::max(scale.x, scale.z);
        for (const Seen& p : seen) {
            const glm::vec2 d(p.at.x - c.x, p.at.z - c.z);
            if (glm::dot(d, d) > radius * radius) continue;  // not over the ring
            if (p.top <= ringTop) {
                ADD_FAILURE() << when << "the ring (top " << ringTop << ") hides " << p.what << " (top " << p.top << ")";
                ++failures;
            }
        }
    }
};

void sizeTheScreen(GameSession& game, const Size& s) {
    game.input().setScreenSize({static_cast<float>(s.width), static_cast<float>(s.height)});
    game.input().setScreenDpi(s.dpi);
    SafeInsets insets;
    insets.top = s.notch;
    game.input().setSafeInsets(insets);
}

class GoalGuideClear : public ::testing::TestWithParam<Size> {};

TEST_P(GoalGuideClear, TheMarkerAndTheRingCoverNoCustomerBubbleOrPrice) {
    const Size s = GetParam();
    Log::setEcho(false);
    GuideChecker checker{{static_cast<float>(s.width), static_cast<float>(s.height)}};
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    // The bot's game, seeded: a state every 0.5 s from 3 s on.
    for (uint64_t seed : {1u, 2u, 3u}) {
        RunStats::get().reset();
        GameSession::Setup setup;
        setup.seed = seed;
        setup.autoplay = true;
        GameSession game(setup);
        sizeTheScreen(game, s);
        MainCamera* cam = MainCamera::findMain(game.world());
        ASSERT_NE(cam, nullptr);
        for (int frame = 0; frame < 60 * 900 && checker.failures < 5; ++frame) {
            cam->setViewport({s.width, s.height});
            game.step(1.f / 60.f);
            if (frame < 60 * 3 || frame % 30 != 0) continue;
            checker.check(game.world(), size + " seed " + std::to_string(seed) + " at " + std::to_string(frame / 60.f) + " s: ");
        }
    }
    // The goal far off screen: the cook taken to the level's far corners while guests wait for
    // their dishes (the marker then points at a counter from the edge).
    {
        RunStats::get().reset();
        GameSession::Setup setup;
        setup.seed = 2;
        GameSession game(setup);
        sizeTheScreen(game, s);
        MainCamera* cam = MainCamera::findMain(game.world());
        SceneObject& cook = game.world().findFirst<PlayerManager>()->object();
        for (int frame = 0; frame < 60 * 20; ++frame) {
            cam->setViewport({s.width, s.height});
            game.step(1.f / 60.f);
        }
        const glm::vec3 corners[] = {{-29.f, 0.f, 6.2f}, {29.f, 0.f, 6.2f}, {-29.f, 0.f, -6.5f}, {29.f, 0.f, -6.5f}};
        for (const glm::vec3& corner : corners) {
            cook.setPosition(corner);
            for (int frame = 0; frame < 90; ++frame) {
                cam->setViewport({s.width, s.height});
                game.step(1.f / 60.f);
                if (frame % 15 == 14)
                    checker.check(game.world(), size + " the cook at " + std::to_string(corner.x) + ", " + std::to_string(corner.z) + ": ");
            }
        }
    }
    std::printf("%s: marker in %d states, ring in %d\n", size.c_str(), checker.markerStates, checker.ringStates);
    EXPECT_GT(checker.markerStates, 0) << "the marker was never shown in these states";
    EXPECT_GT(checker.ringStates, 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, GoalGuideClear, ::testing::ValuesIn(kSizes), [](const ::testing::TestParamInfo<Size>& i) {
    return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
});

// The marker's way off what it would cover: it keeps its place when that is free, else slides
// along the edge it sits at to the nearest free spot, whole on the screen; with the whole edge
// taken there is none.
TEST(GoalGuideClear, TheMarkerSlidesAlongItsEdgeToTheNearestFreeSpot) {
    const glm::vec2 screen(540.f, 960.f), size(92.f, 92.f);
    struct Case {
        const char* what;
        glm::vec2 at;
        std::vector<ScreenRect> blocked;
        bool found;
        glm::vec2 spot;
    } cases[] = {
        {"nothing in the way", {70.f, 500.f}, {{300.f, 300.f, 50.f, 50.f}}, true, {70.f, 500.f}},
        {"a bubble on the left edge: up or down the side", {70.f, 500.f}, {{40.f, 420.f, 60.f, 90.f}}, true, {70.f, 500.f + 3 * 23.f}},
        {"a price at the bottom edge: along the bottom", {270.f, 70.f}, {{230.f, 40.f, 80.f, 60.f}}, true, {270.f + 4 * 23.f, 70.f}},
        {"in a corner: only the way that stays on the screen", {46.f, 70.f}, {{0.f, 0.f, 120.f, 130.f}}, true, {46.f, 70.f + 5 * 23.f}},
        {"the whole side taken", {70.f, 500.f}, {{0.f, 0.f, 200.f, 960.f}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glm::vec2 spot(-1.f);
        ASSERT_EQ(HudGiveWay::clearSpotOnEdge(c.at, size, screen, c.blocked, spot), c.found);
        if (!c.found) continue;
        EXPECT_EQ(spot, c.spot);
        const ScreenRect r{spot.x - 46.f, spot.y - 46.f, 92.f, 92.f};
        EXPECT_GE(r.x, 0.f);
        EXPECT_GE(r.y, 0.f);
        EXPECT_LE(r.x + r.w, screen.x);
        EXPECT_LE(r.y + r.h, screen.y);
        for (const ScreenRect& b : c.blocked)
            EXPECT_FALSE(r.x < b.x + b.w && b.x < r.x + r.w && r.y < b.y + b.h && b.y < r.y + r.h);
    }
}

}  // namespace
}  // namespace sp
