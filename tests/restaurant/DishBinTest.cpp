// The bin on the shipped restaurant: the cook fetches dishes nobody may want, walks to the bin's
// spot and, after a moment standing there, carries nothing; walking past it drops nothing. And the
// bin's lid on its own.

#include <gtest/gtest.h>

#include <cstring>

#include "app/GameSession.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "restaurant/DishBin.h"
#include "restaurant/Food.h"
#include "restaurant/PlayerManager.h"
#include "support/FingerSteering.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

TEST(DishBin, StandingOnTheBinsSpotEmptiesTheStackAndPassingByDoesNot) {
    Log::setEcho(false);
    GameSession::Setup setup;
    GameSession game(setup);
    World& w = game.world();
    game.input().setScreenSize({540.f, 960.f});
    test::FingerSteering finger(game);
    PlayerManager& cook = *w.findFirst<PlayerManager>();
    DishBin& bin = *w.findFirst<DishBin>();
    // Fetch from the burger and the soda counters (a dish waits on each from the start).
    for (glm::vec3 counter : {glm::vec3(-4.5f, 0.f, 4.7f), glm::vec3(1.5f, 0.f, 4.7f)}) {
        for (int f = 0; f < 60 * 10 && !finger.toward(counter, 0.3f); ++f) {
        }
        for (int f = 0; f < 60; ++f) finger.idle();
    }
    const std::size_t carried = cook.collectedFood.size();
    ASSERT_GE(carried, 1u) << "the cook picked up nothing";
    // Through the spot without stopping (on it, then on 2 m beyond): the stack stays.
    const glm::vec3 spot = bin.object().position();
    for (int f = 0; f < 60 * 10 && !finger.toward(spot + glm::vec3(2.f, 0.f, 0.f), 0.3f); ++f) {
    }
    for (int f = 0; f < 60 * 10 && !finger.toward(spot, 0.5f); ++f) {
    }
    for (int f = 0; f < 60 * 10 && !finger.toward(spot + glm::vec3(0.f, 0.f, -2.5f), 0.3f); ++f) {
    }
    EXPECT_GE(cook.collectedFood.size(), carried);  // nothing dropped (a counter may have added one)
    EXPECT_EQ(bin.dropped(), 0);
    // Stand on it: every dish goes, one by one.
    for (int f = 0; f < 60 * 10 && !finger.toward(spot, 0.3f); ++f) {
    }
    const std::size_t before = cook.collectedFood.size();
    for (int f = 0; f < 90; ++f) finger.idle();
    EXPECT_TRUE(cook.collectedFood.empty());
    EXPECT_EQ(bin.dropped(), static_cast<int>(before));
}

// The lid is turned only when its tilt changes, and is put back when something else turned it.
TEST(DishBin, TheLidTiltsWithTheCookAndIsPutBackWhenTurnedElsewhere) {
    test::TestWorld tw;
    World& w = tw.world();
    SceneObject& cookObject = w.createObject("Cook");
    PlayerManager& cook = cookObject.addComponent<PlayerManager>();
    SceneObject& binObject = w.createObject("Bin");
    binObject.setPosition({5.f, 0.f, 0.f});
    DishBin& bin = binObject.addComponent<DishBin>();
    bin.holdSeconds = 1000.f;  // nothing is dropped here
    SceneObject& lid = w.createObject("Lid", &binObject);
    bin.lid = lid.ref();
    bin.player = Ref<PlayerManager>(cook);
    Food& dish = w.createObject("Dish").addComponent<Food>();
    cook.collectedFood.push_back(Ref<Food>(dish));
    const glm::quat closed = quatFromEuler({0.f, 0.f, 0.f});
    const glm::quat open = quatFromEuler({-50.f, 0.f, 0.f});
    auto same = [](const glm::quat& a, const glm::quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; };

    tw.step();
    EXPECT_TRUE(same(lid.localRotation(), closed)) << "away from the spot";
    cookObject.setPosition({5.f, 0.f, 0.3f});
    tw.step();
    EXPECT_TRUE(same(lid.localRotation(), open)) << "on the spot with a dish";
    lid.setLocalEulerAngles({10.f, 20.f, 0.f});  // turned by something else
    tw.step();
    EXPECT_TRUE(same(lid.localRotation(), open)) << "put back";
    cook.collectedFood.clear();
    tw.step();
    EXPECT_TRUE(same(lid.localRotation(), closed)) << "nothing carried";
}

}  // namespace
}  // namespace sp
