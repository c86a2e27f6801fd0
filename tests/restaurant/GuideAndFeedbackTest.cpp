// The shipped restaurant played by the bot: the guide points at the next goal of the loop, the
// room's progress line counts purchases, and every collected bill sends up a "+$2".
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>
#include <string>

#include "app/GameSession.h"
#include "engine/render/RenderExtractor.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/MainCamera.h"
#include "engine/ui/UiTextElement.h"
#include "engine/ui/WorldText.h"
#include "restaurant/AreaProgress.h"
#include "restaurant/FloatingGain.h"
#include "restaurant/Food.h"
#include "restaurant/FoodSpawner.h"
#include "restaurant/NextGoalGuide.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"

namespace sp {
namespace {

constexpr float kFrame = 1.f / 60.f;

TEST(GuideAndFeedback, TheBotsFirstMinuteGoesRoundTheLoopThatTheGuideShows) {
    Log::setEcho(false);
    RunStats::get().reset();
    GameSession::Setup setup;
    setup.seed = 1;
    setup.autoplay = true;
    GameSession game(setup);
    World& w = game.world();
    NextGoalGuide* guide = w.findFirst<NextGoalGuide>();
    AreaProgress* rooms = w.findFirst<AreaProgress>();
    ASSERT_NE(guide, nullptr);
    ASSERT_NE(rooms, nullptr);
    ASSERT_NE(rooms->label.get(), nullptr);

    std::set<GuideGoal> goals;
    std::vector<Ref<FloatingGain>> live;  // labels up now (an object's memory may be reused later)
    int gains = 0, gainTexts = 0;
    bool trailShown = false;
    int fadedFrames = 0;  // after the first rounds: hidden while the cook is busy
    for (int frame = 0; frame < 60 * 60; ++frame) {
        game.step(kFrame);
        if (guide->loopsCompleted() >= guide->fadeAfterLoops) {
            if (guide->visibility() == 0.f) ++fadedFrames;
        }
        goals.insert(guide->current().goal);
        if (const SceneObject* dot = guide->dots.front().get())
            if (dot->activeInHierarchy()) trailShown = true;
        std::erase_if(live, [](const Ref<FloatingGain>& r) { return !r.alive(); });
        for (FloatingGain* g : w.findAll<FloatingGain>()) {
            if (std::any_of(live.begin(), live.end(), [&](const Ref<FloatingGain>& r) { return r.get() == g; })) continue;
            live.emplace_back(*g);
            ++gains;
            const auto* text = g->object().getComponent<WorldText>();
            if (text && text->text == "+$2") ++gainTexts;
        }
        if (frame == 1) {
            EXPECT_EQ(rooms->label->text, "Dining Room 0/3 bought");
        }
    }
    // In its first minute the bot fetches, serves, collects and buys table 3.
    for (GuideGoal g : {GuideGoal::Counter, GuideGoal::Table, GuideGoal::Cash, GuideGoal::BuyPoint})
        EXPECT_TRUE(goals.count(g)) << "goal " << static_cast<int>(g) << " never chosen";
    EXPECT_TRUE(trailShown);
    EXPECT_GT(RunStats::get().purchases, 0);
    EXPECT_EQ(rooms->label->text, "Dining Room 1/3 bought");
    EXPECT_GT(RunStats::get().billsCollected, 0);
    EXPECT_EQ(gainTexts, gains);
    // One label per bill the cook walked over; the last few bills may still be in flight.
    EXPECT_GE(gains, RunStats::get().billsCollected);
    EXPECT_LE(gains, RunStats::get().billsCollected + 4);
    EXPECT_LT(w.findAll<FloatingGain>().size(), 12u) << "each label goes away after a moment";
    // After a few rounds of the loop the guide fades.
    EXPECT_GE(guide->loopsCompleted(), guide->fadeAfterLoops);
    EXPECT_GT(fadedFrames, 0);
    EXPECT_EQ(Log::errorCount(), 0);
}

// A new player who has not touched the screen yet: once a guest orders, the trail leads from the
// cook to the counter of that dish, and the ring lies on the counter's front.
TEST(GuideAndFeedback, ANewPlayerStandingStillIsShownTheCounterOfTheFirstOrder) {
    Log::setEcho(false);
    GameSession::Setup setup;
    setup.seed = 2;
    GameSession game(setup);
    World& w = game.world();
    NextGoalGuide* guide = w.findFirst<NextGoalGuide>();
    ASSERT_NE(guide, nullptr);
    int frames = 0;
    while (guide->current().goal != GuideGoal::Counter && ++frames < 60 * 30) game.step(kFrame);
    ASSERT_EQ(guide->current().goal, GuideGoal::Counter) << "no order within 30 s";
    for (int i = 0; i < 60; ++i) game.step(kFrame);  // a second to fade in
    EXPECT_EQ(guide->visibility(), 1.f);
    // The goal is the ordered dish: the guide points at its counter's taking point.
    ASSERT_EQ(guide->next().kind, GoalKind::Fetch);
    const SceneObject* dishObject = guide->next().object.get();
    ASSERT_NE(dishObject, nullptr);
    const Food* dish = dishObject->getComponent<Food>();
    ASSERT_NE(dish, nullptr);
    const FoodSpawner* station = dish->_FoodSpawner.get();
    ASSERT_NE(station, nullptr);
    ASSERT_LT(static_cast<size_t>(dish->foodIndex), station->foodTakingPoint.size());
    const glm::vec3 counterAt = station->foodTakingPoint[static_cast<size_t>(dish->foodIndex)]->position();
    EXPECT_EQ(guide->current().at, counterAt);
    const std::vector<Table*> tables = w.findAll<Table>();
    EXPECT_TRUE(std::any_of(tables.begin(), tables.end(), [&](const Table* t) {
        return t->isCustomerSit && !t->isFoodDelivered && t->orderedFoodName == dish->foodName;
    })) << dish->foodName << " is not what a seated guest ordered";
    const SceneObject* ring = guide->goalRing.get();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->activeInHierarchy());
    EXPECT_NEAR(ring->position().x, counterAt.x, 1e-4f);
    EXPECT_NEAR(ring->position().z, counterAt.z, 1e-4f);
    EXPECT_EQ(Log::errorCount(), 0);
}

// World labels on a 540 x 960 screen: one cut by either side edge moves in until its whole text
// shows; one well inside, or off the screen altogether, stays where it is.
TEST(GuideAndFeedback, WorldLabelsCutByASideEdgeMoveIn) {
    World world;
    SceneObject& camObject = world.createObject("Camera");
    camObject.setPosition({0.f, 15.f, -7.5f});
    camObject.setLocalEulerAngles({64.f, 0.f, 0.f});
    auto& cam = camObject.addComponent<MainCamera>();
    cam.setViewport({540, 960});
    const struct {
        const char* what;
        float x;     // world x of the label, at z 0 and height 2
        bool moves;  // whether it is moved
    } cases[] = {{"left edge", -3.6f, true}, {"right edge", 3.6f, true}, {"middle", 0.f, false}, {"far off", -40.f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& o = world.createObject(c.what);
        o.setPosition({c.x, 2.f, 0.f});
        auto& label = o.addComponent<WorldText>();
        label.text = "Waiter Station";
        label.height = 0.35f;
        world.step(1.f / 60.f);
        RenderList list;
        RenderExtractor().extract(world, {540, 960}, list);
        ASSERT_EQ(list.labels.size(), 1u);
        const WorldLabel& l = list.labels.front();
        const glm::vec3 at = list.camera.worldToScreen(l.position);
        const float half = 0.3f * l.pixelSize * static_cast<float>(l.text.size());
        if (c.moves) {
            EXPECT_GT(glm::distance(l.position, o.position()), 0.01f);
            EXPECT_GE(at.x - half, 0.f);
            EXPECT_LE(at.x + half, 540.f);
            EXPECT_NEAR(at.y, list.camera.worldToScreen(o.position()).y, 2.f);  // only sideways
        } else {
            EXPECT_EQ(l.position, o.position());
        }
        world.destroyImmediate(o);
    }
}

}  // namespace
}  // namespace sp
