/*
 * Plays a small serving scene frame by frame and checks how carried dishes, table orders and bills
 * change the stack, the money total, the HUD, the sounds and the log. The fixture builds the
 * scene, runs one frame and offers helpers that move the player by setting its position and then
 * stepping, so triggers and tweens do the real work. Serving tests first fill the player's back
 * with takeAndLand(), then set a table's order and enter its volume with standAtTable(). Money
 * tests place bills near the player and follow each from the touch, through the flying picture, to
 * the credit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics/PhysicsSystem.h"
#include "engine/tween/TweenSystem.h"
#include "support/TestWorld.h"
#include "ServingScene.h"

namespace sp {
namespace {

using Scene = test::ServingScene;
constexpr float kStep = 0.6f;  // one stack step (cashYvalue)

class PlayerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        tw.load(Scene::build);
        // One frame runs before any test body, because the first test reads the references found
        // at start without stepping the world itself.
        tw.step();
    }

    World& w() { return tw.world(); }
    PlayerManager& pm() { return *w().findFirst<PlayerManager>(); }
    SceneObject& player() { return pm().object(); }
    // Taken by index, so the order of the player's children in the scene matters: child 1 has to
    // stay the stack anchor whose local height the serving tests measure.
    SceneObject& back() { return *player().child(1); }
    Table& table() { return *w().findFirst<Table>(); }
    GameManager& gm() { return *w().findFirst<GameManager>(); }
    SceneObject& icon() { return *pm().moneyUiPos; }
    SceneObject& hud() { return w().findFirst<CanvasUiManager>()->object(); }
    double now() { return w().time().time; }
    int cueCount(const std::string& cue) {
        auto p = tw.audio().played();
        return static_cast<int>(std::count(p.begin(), p.end(), cue));
    }
    // goToPlayerBack holds only while a dish still waits to be taken, so a dish already carried is
    // skipped and a later call with the same k finds its replacement. Gives null when none is
    // waiting.
    Food* onCounter(int k) {
        for (Food* f : w().findAll<Food>())
            if (f->goToPlayerBack && f->foodIndex == k) return f;
        return nullptr;
    }
    /// Walks into counter k's dish, away again, and waits until the dish has landed.
    Food* takeAndLand(int k) {
        // Looked up before the player moves, since the pickup clears the flag that onCounter()
        // searches by.
        Food* dish = onCounter(k);
        EXPECT_NE(dish, nullptr);
        player().setPosition(Scene::atCounter(k));
        // The pickup shows as goToPlayerBack turning false; ten frames is the limit. The null
        // check is needed because the EXPECT above does not stop the helper.
        for (int i = 0; i < 10 && dish && dish->goToPlayerBack; ++i) tw.step();
        player().setPosition(Scene::aside());
        // Waits out the flight plus 0.1 s, so callers can read the dish's resting height at once.
        tw.advance(Scene::kPaySpeed + 0.1);
        return dish;
    }
    /// Steps frames until done() holds, at most for seconds of game time.
    template <class Pred> void stepUntil(Pred done, double seconds = 3.0) {
        const double until = now() + seconds;
        while (!done() && now() < until) tw.step();
        // A fatal failure here returns from this helper only; the calling test carries on with its
        // next line.
        ASSERT_TRUE(done()) << "not reached within " << seconds << " s";
    }
    /// Stands in the table's trigger volume for a few physics steps.
    void standAtTable(int frames = 6) {
        // The player is moved straight into the volume and back out, and the closing step lets one
        // frame run with it outside before the caller checks anything.
        player().setPosition(Scene::atTable());
        tw.step(frames);
        player().setPosition(Scene::aside());
        tw.step();
    }
    /// The flying money pictures (children of the HUD canvas made from the template).
    std::vector<SceneObject*> pictures() {
        std::vector<SceneObject*> out;
        // Pictures are recognised by exclusion: any HUD child other than the two named ones
        // counts. A new permanent child of the canvas would have to be excluded here too.
        for (SceneObject* c : hud().children())
            if (c->name() != "MoneyText" && c->name() != "MoneyIcon" && !c->isDestroyed()) out.push_back(c);
        return out;
    }
    /// A bill of a cash pile that has landed: tagged "Money", its collider on.
    SceneObject& bill(glm::vec3 at) {
        SceneObject& b = w().createObject("Bill");
        b.setTag("Money");
        auto& box = b.addComponent<BoxCollider>();
        box.size = {0.8f, 1.2f, 0.8f};
        box.isTrigger = true;
        b.setPosition(at);
        return b;
    }

    // Declared before the two systems because both are constructed from its world; members are
    // built in this order and destroyed in reverse, so the world outlives them.
    test::TestWorld tw;
    PhysicsSystem physics{tw.world()};
    TweenSystem tweens{tw.world()};
};

// ------------------------------------------------------------------ serving

TEST_F(PlayerManagerTest, FindsTheHudAndTheMoneyHolderAtStart) {
    EXPECT_EQ(pm()._GameManager.get(), &gm());
    EXPECT_EQ(pm()._CanvasUiManager.get(), w().findFirst<CanvasUiManager>());
    EXPECT_TRUE(pm().canAnimate);
}

TEST_F(PlayerManagerTest, ServingTheMiddleDishDropsTheOneAboveAndTheAnchorByOneStep) {
    // A, B and C end up stacked from bottom to top, one step of 0.6 apart. Counter 1 gives the
    // Pizza, so the order set below matches only B, the middle one.
    Food* a = takeAndLand(0);
    Food* b = takeAndLand(1);
    Food* c = takeAndLand(2);
    const float cWas = c->object().position().y;
    const float bWas = b->object().position().y;
    const float aWas = a->object().position().y;
    const float cLocalWas = c->object().localPosition().y;
    // Three dishes put the anchor 3 x 0.6 = 1.8 above its base height. Serving one must bring it
    // to 1.2, and the next pickup back to 1.8.
    ASSERT_NEAR(back().localPosition().y, Scene::kBackHeight + 3 * kStep, 1e-4f);
    table().isFull = true;
    table().orderedFoodName = "Pizza";
    tw.audio().clear();
    standAtTable();

    ASSERT_EQ(pm().collectedFood.size(), 2u);
    EXPECT_EQ(pm().collectedFood[0].get(), a);
    EXPECT_EQ(pm().collectedFood[1].get(), c);
    EXPECT_TRUE(table().isFoodDelivered);
    EXPECT_EQ(cueCount("FoodServe"), 1);
    // Without a parent the dish no longer follows the player while it flies to the table top.
    EXPECT_EQ(b->object().parent(), nullptr) << "the served dish left the stack";
    EXPECT_EQ(b->targetPose.get(), table().tableTopTramsform.get());
    EXPECT_NEAR(c->object().position().y, bWas, 1e-4f) << "C dropped to B's place";
    EXPECT_NEAR(c->object().position().y, cWas - kStep, 1e-4f);
    EXPECT_NEAR(a->object().position().y, aWas, 1e-4f) << "the dish below stays";
    EXPECT_NEAR(back().localPosition().y, Scene::kBackHeight + 2 * kStep, 1e-4f);

    // The served dish lands on the table top.
    tw.advance(0.5);
    EXPECT_NEAR(glm::distance(b->object().position(), table().tableTopTramsform->position()), 0.f, 1e-4f);
    // The next dish lands where C was.
    Food* d = takeAndLand(1);
    EXPECT_NEAR(d->object().localPosition().y, cLocalWas, 1e-4f);
    EXPECT_NEAR(back().localPosition().y, Scene::kBackHeight + 3 * kStep, 1e-4f);
}

TEST_F(PlayerManagerTest, OfTwoMatchingDishesTheHigherIsServedAndOnlyOnce) {
    Food* low = takeAndLand(1);
    // Relies on the counter having put out a new Pizza after the first was taken.
    Food* high = takeAndLand(1);
    const float lowWas = low->object().position().y;
    table().isFull = true;
    table().orderedFoodName = "Pizza";
    standAtTable(12);  // many steps in the volume: one dish per table
    ASSERT_EQ(pm().collectedFood.size(), 1u);
    // The lower dish remaining shows that the match is taken from the top of the stack; nothing
    // lay above the served one, so nothing has to drop.
    EXPECT_EQ(pm().collectedFood[0].get(), low);
    EXPECT_EQ(high->object().parent(), nullptr);
    EXPECT_NEAR(low->object().position().y, lowWas, 1e-4f);
    EXPECT_EQ(cueCount("FoodServe"), 1);
}

TEST_F(PlayerManagerTest, OrderNamesAreComparedExactly) {
    takeAndLand(1);
    table().isFull = true;
    // Differs from the dish's name "Pizza" only in the case of its first letter.
    table().orderedFoodName = "pizza";
    standAtTable();
    EXPECT_EQ(pm().collectedFood.size(), 1u);
    EXPECT_FALSE(table().isFoodDelivered);
}

// Each row breaks exactly one condition for serving: the table is taken, it has not been served
// yet, and its order matches the Pizza being carried.
struct NoServeCase {
    const char* what;
    bool isFull;
    bool isFoodDelivered;
    const char* order;
};

// Adds the parameter to the existing fixture, so the scene and helpers are shared with the plain
// tests.
class NoServeTest : public PlayerManagerTest, public ::testing::WithParamInterface<NoServeCase> {};

TEST_P(NoServeTest, OnlyChecksAreLogged) {
    const NoServeCase& c = GetParam();
    takeAndLand(1);  // a Pizza on the back
    table().isFull = c.isFull;
    table().isFoodDelivered = c.isFoodDelivered;
    table().orderedFoodName = c.order;
    // Drops what the pickup recorded; the checks below demand silence and nothing but "Check"
    // lines.
    tw.audio().clear();
    tw.log().clear();
    player().setPosition(Scene::atTable());
    tw.step(10);
    const auto lines = tw.log().texts();
    // A lower bound rather than an exact count, as ten frames need not hold ten physics steps.
    EXPECT_GE(lines.size(), 6u) << "a check at every physics step";
    for (const std::string& line : lines) EXPECT_EQ(line, "Check");
    EXPECT_EQ(pm().collectedFood.size(), 1u);
    EXPECT_EQ(table().isFoodDelivered, c.isFoodDelivered);
    EXPECT_TRUE(tw.audio().played().empty());
}

INSTANTIATE_TEST_SUITE_P(Tables, NoServeTest,
                         ::testing::Values(NoServeCase{"Unclaimed", false, false, "Pizza"},
                                           NoServeCase{"AlreadyServed", true, true, "Pizza"},
                                           NoServeCase{"OtherDish", true, false, "Soda"}),
                         [](const auto& info) { return std::string(info.param.what); });

// ------------------------------------------------------------------ money

TEST_F(PlayerManagerTest, ABillIsWorthTwoCreditedWhenItsPictureReachesTheCounterAndStoredAtOnce) {
    player().setPosition(Scene::aside());
    SceneObject& b = bill(Scene::aside() + glm::vec3(0.3f, 0.f, 0.2f));
    // The bill is destroyed during the test, so its end is observed through this reference and not
    // through b.
    Ref<SceneObject> billRef = b.ref();
    // The tag changes at the moment of touch, which makes it the starting point for the timings
    // below.
    stepUntil([&] { return !b.compareTag("Money"); });
    const double touched = now();
    EXPECT_EQ(b.tag(), "Untagged");
    EXPECT_EQ(tw.audio().played(), (std::vector<std::string>{"MoneyCollect"}));
    const glm::vec3 playerAt = player().position();
    MainCamera* cam = MainCamera::findMain(w());
    ASSERT_NE(cam, nullptr);

    // The bill flies to the player and is removed; then the picture flies from the player's
    // place on screen to the icon; only its arrival credits the bill.
    Ref<SceneObject> picture;
    bool seen = false;
    // Ends at the first credit, or after 3 s so that a credit that never comes cannot hang the
    // test.
    while (gm().collectedMoney == 0 && now() < touched + 3.0) {
        tw.step();
        if (!seen) {
            auto p = pictures();
            if (!p.empty()) {
                seen = true;
                ASSERT_FALSE(billRef.alive()) << "the bill is gone when its picture appears";
                // The bill's own flight takes 0.25 s; the 0.02 s taken off allows for frame
                // rounding.
                EXPECT_GE(now() - touched, 0.25 - 0.02);
                picture = p[0]->ref();
                EXPECT_EQ(p.size(), 1u);
                const glm::vec3 screen = cam->worldToScreen(playerAt);
                const glm::vec3 from = picture->position();
                // One frame of flight may already have happened.
                EXPECT_LT(glm::distance(glm::vec2(from), glm::vec2(screen)),
                          glm::distance(glm::vec2(from), glm::vec2(icon().position())));
            }
        }
    }
    // Needed before the last picture check: a reference that was never set would not be alive
    // either, and that check would pass without proof.
    ASSERT_TRUE(seen) << "a money picture was made";
    EXPECT_EQ(gm().collectedMoney, 2);
    // Two flights in a row, 0.25 s for the bill and 0.5 s for the picture, so no credit before
    // about 0.73 s.
    EXPECT_GE(now() - touched, 0.25 + 0.5 - 0.02);
    EXPECT_EQ(tw.store().getInt("MoneyAmount"), 2) << "stored in the same frame";
    EXPECT_EQ(w().findFirst<CanvasUiManager>()->targetText(), "$2") << "the counter counts to the new total";
    EXPECT_EQ(tw.log().count("Money"), 1);
    EXPECT_FALSE(picture.alive()) << "the picture is removed on arrival";
    // Runs on well past the arrival to show that the bill is not credited again.
    tw.advance(2.0);
    EXPECT_EQ(gm().collectedMoney, 2);
}

TEST_F(PlayerManagerTest, ABillTouchedTwiceIsCountedOnce) {
    player().setPosition(Scene::aside());
    SceneObject& b = bill(Scene::aside() + glm::vec3(0.3f, 0.f, 0.f));
    stepUntil([&] { return !b.compareTag("Money"); });
    // Out of its volume and back in while it is still flying.
    player().setPosition(Scene::aside() + glm::vec3(5.f, 0.f, 0.f));
    tw.step(3);
    // Reads the bill's place in mid-flight, so the frames stepped since the touch must stay well
    // below its 0.25 s flight, or b would already be gone.
    player().setPosition(b.position());
    tw.step(3);
    tw.advance(2.0);
    EXPECT_EQ(gm().collectedMoney, 2);
    EXPECT_EQ(cueCount("MoneyCollect"), 1);
    EXPECT_EQ(tw.log().count("Money"), 1);
    EXPECT_TRUE(pictures().empty());
}

TEST_F(PlayerManagerTest, FourBillsAddEightAndOverlappingArrivalsBounceTheCounterOnce) {
    player().setPosition(Scene::aside());
    const glm::vec3 start = icon().localScale();
    // Four bills met two frames apart: their pictures arrive within one bounce (0.3 s).
    const glm::vec3 offsets[4] = {{0.3f, 0, 0}, {1.3f, 0, 0}, {2.3f, 0, 0}, {3.3f, 0, 0}};
    // Set one unit apart along x, so the walk below meets them one after another and the pictures
    // start staggered.
    for (const glm::vec3& o : offsets) bill(Scene::aside() + o + glm::vec3(0, 0, 0.3f));
    for (int i = 0; i < 4; ++i) {
        player().setPosition(Scene::aside() + offsets[i]);
        tw.step(2);
    }
    EXPECT_EQ(cueCount("MoneyCollect"), 4);
    stepUntil([&] { return gm().collectedMoney > 0; });
    const double firstArrival = now();
    // canAnimate is the gate for the bounce: it is false while one runs, and arrivals in that time
    // add money without starting another tween.
    EXPECT_FALSE(pm().canAnimate);
    EXPECT_EQ(tweens.countOf(icon()), 1);
    while (gm().collectedMoney < 8 && now() < firstArrival + 1.0) {
        tw.step();
        EXPECT_LE(tweens.countOf(icon()), 1);
    }
    EXPECT_EQ(gm().collectedMoney, 8);
    EXPECT_EQ(tw.store().getInt("MoneyAmount"), 8);
    EXPECT_EQ(tw.log().count("Money"), 4);
    // Guards the test's own setup: a later arrival would rightly start a second bounce and prove
    // nothing about overlap.
    EXPECT_LT(now(), firstArrival + 0.3) << "all four arrived during the first bounce";
    // One bounce only: it ends 0.3 s after the first arrival, back to the start scale.
    while (now() < firstArrival + 0.3 + 0.04) tw.step();
    EXPECT_TRUE(pm().canAnimate);
    EXPECT_EQ(tweens.countOf(icon()), 0);
    EXPECT_NEAR(glm::distance(icon().localScale(), start), 0.f, 1e-5f);
    // An arrival after the bounce has ended bounces again.
    bill(player().position());
    stepUntil([&] { return gm().collectedMoney >= 10; });
    EXPECT_FALSE(pm().canAnimate);
    EXPECT_EQ(tweens.countOf(icon()), 1);
    tw.advance(1.0);
    EXPECT_TRUE(pm().canAnimate);
    EXPECT_EQ(gm().collectedMoney, 10);
}

}  // namespace
}  // namespace sp
