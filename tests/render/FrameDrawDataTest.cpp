/*
 * Builds small worlds, lets the extractor turn them into a render list and checks the contents and
 * order of that list without drawing anything. Each test loads its objects together with a camera,
 * runs the world where it needs time to pass, and then extracts. The objects are made in an order
 * unlike the expected one where sorting is under test, so a list left in creation order fails.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/anim/ParticleEffect.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/GeneratedTextures.h"
#include "engine/render/MainCamera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderExtractor.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiTextElement.h"
#include "engine/ui/WorldText.h"
#include "support/TestWorld.h"

// The frame's draw data as the engine builds it from a world: what a back-end gets to draw.
namespace sp {
namespace {

// Shared because the label test places its texts relative to the eye.
constexpr glm::vec3 kEye{0.f, 5.f, -10.f};

/// A camera at kEye looking along +z, slightly down.
void addCamera(World& w) {
    SceneObject& cam = w.createObject("Main Camera");
    cam.setPosition(kEye);
    cam.lookAlong(glm::vec3(0.f, -0.3f, 1.f));
    cam.addComponent<MainCamera>();
}

RenderList drawData(test::TestWorld& tw) {
    // The input's screen size and the extractor's viewport have to agree, since the expected pixel
    // positions are worked out for 540 by 960.
    tw.input().setScreenSize({540.f, 960.f});
    RenderList list;
    RenderExtractor().extract(tw.world(), {540, 960}, list);
    return list;
}

TEST(FrameDrawData, BillboardsComeFarToNearWhicheverOrderTheyWereMadeIn) {
    test::TestWorld tw;
    // Neither rising nor falling, so neither creation order nor its reverse passes.
    const float depths[] = {4.f, 30.f, 12.f, 20.f, 8.f};
    tw.load([&](World& w) {
        addCamera(w);
        for (float z : depths) {
            auto& s = w.createObject("Bubble").addComponent<SpriteRenderer>();
            s.picture = GeneratedTextures::white();
            s.object().setPosition({z * 0.1f, 1.f, z});
        }
    });
    tw.step();
    const RenderList list = drawData(tw);
    ASSERT_EQ(list.billboards.size(), std::size(depths));
    std::vector<float> drawn;
    for (const Billboard& b : list.billboards) drawn.push_back(b.position.z);
    // Blended pictures have to be drawn over what lies behind them, hence the farthest first.
    EXPECT_EQ(drawn, (std::vector<float>{30.f, 20.f, 12.f, 8.f, 4.f}));
}

// Meshes come opaque first, every mesh and texture pair in one run (one draw), the runs and the
// instances within each opaque run nearest first.
TEST(FrameDrawData, MeshesComeGroupedOpaqueFirstAndNearestFirst) {
    test::TestWorld tw;
    // Both meshes appear near and far, and the first piece made is transparent, so grouping,
    // transparency and distance each have to move something.
    const struct {
        bool cube;
        float z;
        float alpha;
    } pieces[] = {{true, 6.f, 0.5f}, {false, 25.f, 1.f}, {true, 15.f, 1.f}, {false, 3.f, 1.f},
                  {true, 2.f, 1.f},  {true, 9.f, 0.5f},  {false, 12.f, 1.f}};
    tw.load([&](World& w) {
        addCamera(w);
        for (const auto& p : pieces) {
            Material m;
            m.color.a = p.alpha;
            w.createObject("Piece")
                .addComponent<MeshRenderer>(p.cube ? BuiltinMeshes::cube() : BuiltinMeshes::sphere(), m)
                .object()
                .setPosition({0.f, 0.f, p.z});
        }
    });
    tw.step();
    const RenderList list = drawData(tw);
    ASSERT_EQ(list.meshes.size(), std::size(pieces));
    std::vector<std::tuple<bool, bool, float>> drawn;  // transparent, cube, z
    for (const MeshInstance& m : list.meshes)
        drawn.emplace_back(m.transparent(), m.mesh == BuiltinMeshes::cube(), m.world[3].z);
    // The opaque cubes lead because their nearest piece, at 2, is closer than the nearest sphere,
    // at 3. The cube at 15 still comes before that sphere, because keeping a run whole counts for
    // more than distance. The transparent cubes are expected at 6 and then 9, which is also the
    // order in which they were made.
    const std::vector<std::tuple<bool, bool, float>> expected = {
        {false, true, 2.f},   {false, true, 15.f},  // the run with the nearest piece goes first
        {false, false, 3.f},  {false, false, 12.f}, {false, false, 25.f},
        {true, true, 6.f},    {true, true, 9.f}};
    EXPECT_EQ(drawn, expected);
    for (std::size_t i = 1; i < list.meshes.size(); ++i) {
        const bool sameDraw = RenderListArranger::sharesDraw(list.meshes[i - 1], list.meshes[i]);
        // Neighbours share a draw only if both transparency and mesh match. In the expected list
        // that fails at i = 2, from cube to sphere, and at i = 5, from opaque sphere to
        // transparent cube.
        EXPECT_EQ(sameDraw, std::get<0>(drawn[i - 1]) == std::get<0>(drawn[i]) &&
                                std::get<1>(drawn[i - 1]) == std::get<1>(drawn[i]))
            << i;
    }
}

/// A world with one burst of 12 particles at (1, 2, 3), played at the start; `seed` seeds it.
struct BurstWorld {
    explicit BurstWorld(std::uint64_t seed) {
        // Seeding comes before loading and playing, so any random number those steps take from the
        // world already follows from the seed.
        tw.world().random().reseed(seed);
        tw.load([](World& w) {
            addCamera(w);
            auto& fx = w.createObject("Coins").addComponent<ParticleEffect>();
            fx.object().setPosition({1.f, 2.f, 3.f});
            fx.count = 12;
            fx.duration = 1.2f;
        });
        // Played with no step afterwards, so the first extraction sees the burst at age 0.
        tw.world().findFirst<ParticleEffect>()->play();
    }
    // Extracts anew on each call, so the result shows the burst at the world's current time.
    std::vector<ParticleSprite> particles() { return drawData(tw).particles; }
    test::TestWorld tw;
};

TEST(FrameDrawData, ParticlesAreSimulatedFromTheSeedAndTheBurstsAge) {
    BurstWorld a(7), b(7), other(8);
    // Just played: every particle at the burst's point, fully opaque.
    const auto start = a.particles();
    ASSERT_EQ(start.size(), 12u);
    for (const ParticleSprite& p : start) {
        EXPECT_EQ(p.position, glm::vec3(1.f, 2.f, 3.f));
        EXPECT_FLOAT_EQ(p.color.a, 1.f);
    }
    // Half a second on: spread out, the same for the same seed, not for another one.
    for (BurstWorld* w : {&a, &b, &other}) w->tw.advance(0.5);
    const auto pa = a.particles(), pb = b.particles(), po = other.particles();
    ASSERT_EQ(pa.size(), 12u);
    ASSERT_EQ(po.size(), 12u);
    std::set<std::tuple<float, float, float>> places;
    for (std::size_t i = 0; i < pa.size(); ++i) {
        // Exact comparison is meant: the same seed and the same steps have to give the same bits,
        // not merely close values.
        EXPECT_EQ(pa[i].position, pb[i].position);
        EXPECT_EQ(pa[i].color, pb[i].color);
        EXPECT_EQ(pa[i].halfSize, pb[i].halfSize);
        EXPECT_NE(pa[i].position, po[i].position);
        EXPECT_GT(glm::distance(pa[i].position, glm::vec3(1.f, 2.f, 3.f)), 0.3f);
        EXPECT_LT(pa[i].color.a, 1.f);  // fading
        places.insert({pa[i].position.x, pa[i].position.y, pa[i].position.z});
    }
    // The set drops duplicates, so the sizes agree only if no two particles share a position.
    EXPECT_EQ(places.size(), pa.size());  // each on its own path
    // Over: nothing left to draw.
    a.tw.advance(1.0);
    EXPECT_TRUE(a.particles().empty());
}

// The elements are made with orders 3, 1 and 2 and have to come out as 1, 2, 3: the button,
// "left", "on top".
TEST(FrameDrawData, CanvasItemsFollowTheDrawingOrderAndLabelsArePlacedOnTheScreen) {
    test::TestWorld tw;
    tw.load([](World& w) {
        addCamera(w);
        SceneObject& hud = w.createObject("HUD");
        hud.addComponent<UiCanvas>();
        auto& top = w.createObject("Top", &hud).addComponent<UiTextElement>();
        top.text = "on top";
        top.order = 3;
        auto& off = w.createObject("Off", &hud).addComponent<UiButtonElement>();
        off.interactable = false;
        // Full white, so a red value below 0.6 in the list can only come from the dimming.
        off.color = {1.f, 1.f, 1.f, 1.f};
        off.order = 1;
        auto& left = w.createObject("Left", &hud).addComponent<UiTextElement>();
        left.text = "left";
        left.align = UiTextElement::Align::Left;
        left.order = 2;
        auto& ahead = w.createObject("Ahead").addComponent<WorldText>();
        ahead.text = "ahead";
        // Uses the same direction as the camera's view, so the text sits on the view axis and has
        // to land at the centre, (270, 480).
        ahead.object().setPosition(kEye + glm::normalize(glm::vec3(0.f, -0.3f, 1.f)) * 8.f);
        auto& behind = w.createObject("Behind").addComponent<WorldText>();
        behind.text = "behind";
        behind.object().setPosition(kEye - glm::vec3(0.f, 0.f, 5.f));
    });
    // Set before the step as well as in drawData, so the step itself already runs with this screen
    // size.
    tw.input().setScreenSize({540.f, 960.f});
    tw.step();
    const RenderList list = drawData(tw);

    ASSERT_EQ(list.ui.size(), 3u);  // the save takes writes: no notice
    const auto* button = std::get_if<UiPanel>(&list.ui[0]);  // a button without a picture
    // get_if gives null when the item is of another kind. Stopping here keeps the next line from
    // dereferencing it.
    ASSERT_NE(button, nullptr);
    EXPECT_LT(button->color.r, 0.6f);  // dimmed: not interactable
    const auto* first = std::get_if<UiText>(&list.ui[1]);
    const auto* second = std::get_if<UiText>(&list.ui[2]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->text, "left");
    EXPECT_EQ(first->align, TextAlign::Left);
    EXPECT_EQ(second->text, "on top");

    // The label behind the camera stays in the list too. Its depth, not its absence, tells a
    // back-end to leave it out.
    ASSERT_EQ(list.labels.size(), 2u);
    for (const WorldLabel& l : list.labels) {
        SCOPED_TRACE(l.text);
        if (l.text == "ahead") {
            EXPECT_GT(l.screen.z, 0.f);
            EXPECT_NEAR(l.screen.x, 270.f, 0.5f);
            EXPECT_NEAR(l.screen.y, 480.f, 0.5f);
        } else {
            EXPECT_LE(l.screen.z, 0.f);  // behind the camera: not drawn
        }
    }
}

}  // namespace
}  // namespace sp
