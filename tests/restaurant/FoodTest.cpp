/*
 * Follows dishes through a small simulated restaurant: waiting on a counter, jumping onto a
 * carrier's back, being served, and being removed from the table. The fixture loads a fresh scene
 * for each test, and its helpers place the player in or out of trigger volumes by setting
 * positions, so a pickup or serving takes effect when frames are stepped between two moves. The
 * tests then read the state from carriers, dishes, played cues and the log. Timed tests measure
 * from the pickup or landing they observed, since jumps and removal checks run on game time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/tween/TweenSystem.h"
#include "restaurant/Customer.h"
#include "restaurant/Waiter.h"
#include "support/TestWorld.h"
#include "ServingScene.h"

namespace sp {
namespace {

using Scene = test::ServingScene;
constexpr float kStep = 0.6f;  // one stack step (cashYvalue)

/// Records the game time at which a dish enters its object's trigger volume.
class FoodProbe : public Component {
public:
    // Times are kept in order of entry. A dish that entered twice would add two, so tests assert a
    // size of one before they use entered[0].
    std::vector<double> entered;

protected:
    void onTriggerEnter(Collider& other) override {
        // The tag check keeps a carrier that walks into the same volume out of the list.
        if (other.object().compareTag("Food")) entered.push_back(world().time().time);
    }
};

class FoodTest : public ::testing::Test {
protected:
    void SetUp() override {
        tw.load(Scene::build);
        // One frame has already run when a test body begins, and tests read the counters straight
        // away without stepping first.
        tw.step();
    }

    World& w() { return tw.world(); }
    // The result of findFirst is dereferenced unchecked here and in table(), so neither may be
    // called once its component is gone from the world.
    PlayerManager& pm() { return *w().findFirst<PlayerManager>(); }
    SceneObject& player() { return pm().object(); }
    // Depends on child order: child 1 is the anchor at the top of the stack. Its local height
    // rises by kStep per carried dish and so marks where the next one goes.
    SceneObject& back() { return *player().child(1); }
    Table& table() { return *w().findFirst<Table>(); }
    double now() { return w().time().time; }
    std::vector<std::string> played() { return tw.audio().played(); }
    int cueCount(const std::string& cue) {
        auto p = played();
        return static_cast<int>(std::count(p.begin(), p.end(), cue));
    }

    /// The dishes waiting on counter k (at most one in a sound game).
    std::vector<Food*> waitingOn(int k) {
        std::vector<Food*> out;
        // goToPlayerBack is true while a dish waits for a carrier and turns false when it is
        // taken, so a dish in mid-jump no longer counts as waiting.
        for (Food* f : w().findAll<Food>())
            if (f->goToPlayerBack && f->foodIndex == k) out.push_back(f);
        return out;
    }
    // Null is a normal result between a pickup and the landing, because the refill has not come
    // yet.
    Food* onCounter(int k) {
        auto v = waitingOn(k);
        return v.empty() ? nullptr : v.front();
    }
    /// Walks up to counter k until its dish is taken, then away; returns that dish.
    Food* take(int k) {
        Food* dish = onCounter(k);
        // A fatal ASSERT cannot be used in a function that returns a value, so an empty counter is
        // recorded as a failure and null is returned.
        EXPECT_NE(dish, nullptr) << "counter " << k << " is empty";
        player().setPosition(Scene::atCounter(k));
        // Stops in the frame of the pickup, so the jump is still running on return. After ten
        // frames it gives up and returns the dish untaken, which callers have to check for
        // themselves.
        for (int i = 0; i < 10 && dish && dish->goToPlayerBack; ++i) tw.step();
        // Leaving makes the next visit a new walk-in; a cook who stays in place does not get the
        // refill.
        player().setPosition(Scene::aside());
        return dish;
    }
    /// Takes counter k's dish and waits until it has landed on the back.
    Food* takeAndLand(int k) {
        Food* dish = take(k);
        // The extra 0.1 s allows for whole frames, so the landing and the refill that comes with
        // it are over on return.
        tw.advance(Scene::kPaySpeed + 0.1);
        return dish;
    }
    // Stands at the table for three frames to hand over a carried dish of the ordered name. It
    // sets isFull but not isCustomerSit, so nobody sits there unless the test has seated a guest.
    // The dish may still be on its way to the table on return.
    void serve(const std::string& order) {
        table().isFull = true;
        table().orderedFoodName = order;
        player().setPosition(Scene::atTable());
        tw.step(3);
        player().setPosition(Scene::aside());
    }

    test::TestWorld tw;
    // Both systems are built from the world, so tw must be declared before them: members are
    // constructed in this order and destroyed in reverse.
    PhysicsSystem physics{tw.world()};
    TweenSystem tweens{tw.world()};
};

TEST_F(FoodTest, EveryCounterStartsWithOneDishOfItsKind) {
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        auto dishes = waitingOn(k);
        ASSERT_EQ(dishes.size(), 1u);
        EXPECT_EQ(dishes[0]->foodName, Scene::kDishNames[k]);
        EXPECT_EQ(dishes[0]->object().parent()->name(), "FoodStation");
        EXPECT_EQ(dishes[0]->object().position(), Scene::counterSpot(k));
        EXPECT_EQ(dishes[0]->_FoodSpawner.get(), w().findFirst<FoodSpawner>());
        EXPECT_EQ(dishes[0]->_PlayerManager.get(), &pm());
    }
}

TEST_F(FoodTest, AnyNumberOfDishesUpToTheLimitStackOneStepApart) {
    // Matches the seven entries of order; with a lower limit the last dishes would stay on their
    // counters.
    pm().maxCarried = 7;  // scene data; the shipped cook's is 5
    const int order[] = {0, 1, 2, 0, 1, 2, 1};
    std::vector<Food*> taken;
    for (int k : order) {
        taken.push_back(takeAndLand(k));
        SCOPED_TRACE(taken.size());
        ASSERT_EQ(pm().collectedFood.size(), taken.size());
        EXPECT_NEAR(back().localPosition().y, Scene::kBackHeight + kStep * static_cast<float>(taken.size()), 1e-4f);
    }
    // Each dish keeps the height the anchor had before it: the first sits at kBackHeight, the
    // seventh at kBackHeight + 3.6, and the anchor ends at kBackHeight + 4.2.
    for (size_t i = 0; i < taken.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pm().collectedFood[i].get(), taken[i]) << "pickup order";
        SceneObject& d = taken[i]->object();
        EXPECT_EQ(d.parent(), &player());
        EXPECT_NEAR(d.localPosition().y, Scene::kBackHeight + kStep * static_cast<float>(i), 1e-4f);
        EXPECT_NEAR(d.localPosition().z, -0.42f, 1e-5f);
        EXPECT_FALSE(taken[i]->goToPlayerBack);
    }
    // The cue belongs to the pickup and the log line to the refill on landing, so seven dishes
    // give seven of each.
    EXPECT_EQ(cueCount("FoodCollect"), 7);
    EXPECT_EQ(tw.log().count("Test1"), 7);
}

/// Frames between leaving the first counter and reaching the second: all well inside the first
/// dish's jump.
class QuickSuccessionTest : public FoodTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuickSuccessionTest, TwoDishesTakenInQuickSuccessionStillEndOneStepApart) {
    Food* first = take(0);
    tw.step(GetParam());
    // The refill comes with the landing, so an empty counter 0 proves that the two jumps overlap.
    // Without this check a gap that is too long would go unnoticed.
    ASSERT_TRUE(onCounter(0) == nullptr) << "the first dish has not landed yet";
    Food* second = take(2);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(second->goToPlayerBack);
    tw.advance(Scene::kPaySpeed + 0.1);
    // The second dish was taken before the first had landed, yet the two must end at offsets 0 and
    // 0.6, with the anchor at 1.2.
    EXPECT_NEAR(first->object().localPosition().y, Scene::kBackHeight, 1e-4f);
    EXPECT_NEAR(second->object().localPosition().y, Scene::kBackHeight + kStep, 1e-4f);
    EXPECT_NEAR(back().localPosition().y, Scene::kBackHeight + 2 * kStep, 1e-4f);
    EXPECT_EQ(waitingOn(0).size(), 1u);
    EXPECT_EQ(waitingOn(2).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Gaps, QuickSuccessionTest, ::testing::Values(0, 4, 10));

TEST_F(FoodTest, TheCounterIsRefilledOnlyWhenTheDishLands) {
    Food* dish = onCounter(1);
    ASSERT_NE(dish, nullptr);
    player().setPosition(Scene::atCounter(1));
    int frames = 0;
    // Single steps fix the pickup time to within one frame, and the limit of ten keeps a failed
    // pickup from looping forever.
    while (dish->goToPlayerBack && frames < 10) {
        tw.step();
        ++frames;
    }
    ASSERT_FALSE(dish->goToPlayerBack);
    // The step that took the dish has already moved the clock on, so one frame is subtracted to
    // get the earliest start of the jump.
    const double takenAt = now() - test::TestWorld::kFrame;  // taken during this frame
    player().setPosition(Scene::aside());
    EXPECT_EQ(dish->object().parent(), &player());
    EXPECT_EQ(played(), (std::vector<std::string>{"FoodCollect"}));
    // Empty for the whole jump (paySpeed), refilled in the frame it ends.
    while (now() < takenAt + Scene::kPaySpeed - 0.02) {
        tw.step();
        ASSERT_TRUE(waitingOn(1).empty()) << "at " << now() - takenAt << " s";
        ASSERT_FALSE(tw.log().contains("Test1"));
    }
    // The loop ended 0.02 s before the expected landing; these frames carry the clock past it.
    tw.step(3);
    auto refill = waitingOn(1);
    ASSERT_EQ(refill.size(), 1u);
    EXPECT_NE(refill[0], dish);
    EXPECT_EQ(refill[0]->foodIndex, 1);
    EXPECT_EQ(refill[0]->foodName, "Pizza");
    EXPECT_EQ(refill[0]->object().position(), Scene::counterSpot(1));
    EXPECT_EQ(refill[0]->object().parent(), &w().findFirst<FoodSpawner>()->object());
    EXPECT_EQ(tw.log().count("Test1"), 1);
    // The other counters were never touched.
    EXPECT_EQ(waitingOn(0).size(), 1u);
    EXPECT_EQ(waitingOn(2).size(), 1u);
}

TEST_F(FoodTest, ARefillAroundACookStandingAtTheCounterWaitsForItsNextWalkIn) {
    player().setPosition(Scene::atCounter(2));
    tw.advance(60.0);  // a parked cook: the refill lands inside it every time
    ASSERT_EQ(pm().collectedFood.size(), 1u) << "only the dish it walked into";
    // One log line means one refill. Had the parked cook taken it, that dish would have landed too
    // and brought another line.
    EXPECT_EQ(tw.log().count("Test1"), 1);
    Food* refill = onCounter(2);
    ASSERT_NE(refill, nullptr);
    EXPECT_EQ(refill->playerBack.get(), nullptr) << "no pickup was even begun";
    EXPECT_EQ(waitingOn(2).size(), 1u);
    // Out and in again: that is a walk-in.
    player().setPosition(Scene::aside());
    // The cook has to be outside during a physics update before coming back can count as an entry.
    tw.step(2);
    player().setPosition(Scene::atCounter(2));
    tw.step(2);
    EXPECT_FALSE(refill->goToPlayerBack);
    tw.advance(Scene::kPaySpeed + 0.1);
    ASSERT_EQ(pm().collectedFood.size(), 2u);
    EXPECT_EQ(pm().collectedFood[1].get(), refill);
    EXPECT_NEAR(refill->object().localPosition().y, Scene::kBackHeight + kStep, 1e-4f);
}

TEST_F(FoodTest, ARefillAroundAStandingCookGoesToTheNextCarrierThatWalksIn) {
    player().setPosition(Scene::atCounter(0));
    tw.advance(2.0);
    ASSERT_EQ(pm().collectedFood.size(), 1u);
    Food* refill = onCounter(0);
    ASSERT_NE(refill, nullptr);
    // A waiter whose table ordered the dish walks in next to the cook.
    SceneObject& wo = w().createObject("Waiter");
    wo.setTag("Player");
    w().createObject("Figure", &wo);
    w().createObject("BackAnchor", &wo).setLocalPosition({0.f, 1.35f, -0.42f});
    Waiter& waiter = wo.addComponent<Waiter>();
    auto& body = wo.addComponent<CapsuleCollider>();
    body.radius = 0.4f;
    body.height = 1.9f;
    body.center = {0.f, 0.95f, 0.f};
    body.isTrigger = true;
    wo.setPosition(Scene::aside() + glm::vec3(0, 0, 4));
    // This frame passes with the waiter away from the counters, so its later move is a real
    // walk-in.
    tw.step();
    table().isFull = table().isCustomerSit = true;
    table().orderedFoodName = "Burger";
    waiter._table = Ref<Table>(table());
    wo.setPosition(Scene::atCounter(0) + glm::vec3(0.3f, 0.f, 0.f));
    tw.step(2);
    EXPECT_EQ(waiter.collectedFood.get(), refill);
    // The cook still had room, so an unchanged count shows that standing there first gave it no
    // claim to the refill.
    EXPECT_EQ(pm().collectedFood.size(), 1u);
}

/// A cook with a limit of `limit` dishes takes that many, one more walk-in leaves the dish on
/// its counter, the "MAX" label shows over the stack while it is full, and serving one dish makes
/// room again.
class CarryLimitTest : public FoodTest, public ::testing::WithParamInterface<int> {};

TEST_P(CarryLimitTest, AFullStackTakesNothingMoreAndShowsMaxOverTheStack) {
    const int limit = GetParam();
    pm().maxCarried = limit;
    SceneObject& label = w().createObject("MaxLabel", &player());
    label.setActive(false);
    pm().maxLabel = label.ref();
    for (int i = 0; i < limit; ++i) {
        SCOPED_TRACE(i);
        // The label is checked before each pickup: with a limit of 2 it must be hidden at zero and
        // at one dish.
        tw.step();
        EXPECT_FALSE(label.activeSelf()) << "not full yet";
        takeAndLand(i % 3);
    }
    ASSERT_EQ(pm().collectedFood.size(), static_cast<size_t>(limit));
    EXPECT_TRUE(pm().IsFull());
    tw.step();
    EXPECT_TRUE(label.activeSelf());
    EXPECT_NEAR(label.position().y, back().position().y + pm().maxLabelLift, 1e-4f) << "over the top of the stack";
    // Walking into a counter with a full stack: the dish stays for the next carrier.
    Food* left = onCounter(limit % 3);
    ASSERT_NE(left, nullptr);
    // limit % 3 is the next counter in the rotation. For a limit of 5 the pickups used 0, 1, 2, 0,
    // 1, so the refused dish waits on counter 2.
    player().setPosition(Scene::atCounter(limit % 3));
    tw.advance(1.0);
    player().setPosition(Scene::aside());
    tw.step();
    EXPECT_TRUE(left->goToPlayerBack);
    EXPECT_EQ(left->object().position(), Scene::counterSpot(limit % 3));
    EXPECT_EQ(pm().collectedFood.size(), static_cast<size_t>(limit));
    // The refused walk-in must not play the pickup cue either.
    EXPECT_EQ(cueCount("FoodCollect"), limit);
    // Serving one makes room: the label goes and the next walk-in takes a dish.
    serve(pm().collectedFood.front()->foodName);
    tw.step();
    EXPECT_EQ(pm().collectedFood.size(), static_cast<size_t>(limit - 1));
    EXPECT_FALSE(label.activeSelf());
    // Getting the same dish back shows that a refusal leaves it ready for a later pickup.
    EXPECT_EQ(takeAndLand(limit % 3), left);
    EXPECT_EQ(pm().collectedFood.size(), static_cast<size_t>(limit));
    tw.step();
    EXPECT_TRUE(label.activeSelf());
}

// A limit of 5 visits counters 0 and 1 twice, so it also depends on refills during the run.
INSTANTIATE_TEST_SUITE_P(Limits, CarryLimitTest, ::testing::Values(1, 2, 5));

/// A hired waiter's back and contact volume, as the waiter template has them.
SceneObject& makeWaiter(World& w, glm::vec3 at) {
    SceneObject& o = w.createObject("Waiter");
    o.setTag("Player");
    // Created first so that BackAnchor becomes child 1, the child the tests expect a dish to
    // record as playerBack.
    w.createObject("Figure", &o);
    w.createObject("BackAnchor", &o).setLocalPosition({0.f, 1.35f, -0.42f});
    o.addComponent<Waiter>();
    auto& body = o.addComponent<CapsuleCollider>();
    body.radius = 0.4f;
    body.height = 1.9f;
    body.center = {0.f, 0.95f, 0.f};
    body.isTrigger = true;
    o.setPosition(at);
    return o;
}

// Every case but Matching breaks a single condition for a waiter's pickup: having a table, that
// table's order matching the dish, or empty hands.
enum class WaiterCase { WithoutTable, OtherKind, AlreadyCarrying, Matching };
class WaiterPickupTest : public FoodTest, public ::testing::WithParamInterface<WaiterCase> {};

TEST_P(WaiterPickupTest, AWaiterTakesOnlyTheDishItsTableOrderedAndOnlyWithEmptyHands) {
    const WaiterCase c = GetParam();
    SceneObject& wo = makeWaiter(w(), Scene::aside() + glm::vec3(0, 0, 4));
    tw.step();
    Waiter& waiter = *wo.getComponent<Waiter>();
    Table& t = table();
    t.isFull = t.isCustomerSit = true;
    // Counter 0 holds the Burger, so WithoutTable and AlreadyCarrying still get a matching order
    // and can fail only for their own reason.
    t.orderedFoodName = c == WaiterCase::OtherKind ? "Soda" : "Burger";
    if (c != WaiterCase::WithoutTable) waiter._table = Ref<Table>(t);
    // Setting the reference is enough to fill the waiter's hands; the dish itself stays on counter
    // 2.
    if (c == WaiterCase::AlreadyCarrying) waiter.collectedFood = Ref<Food>(onCounter(2));
    Food* dish = onCounter(0);
    // Drops earlier cues so that the check below covers the waiter's visit alone.
    tw.audio().clear();
    wo.setPosition(Scene::atCounter(0));
    tw.step(4);
    wo.setPosition(Scene::aside() + glm::vec3(0, 0, 4));
    tw.advance(Scene::kPaySpeed + 0.1);
    EXPECT_TRUE(played().empty()) << "no sound";
    if (c != WaiterCase::Matching) {
        EXPECT_TRUE(dish->goToPlayerBack) << "the dish stays on its counter";
        EXPECT_EQ(dish->object().position(), Scene::counterSpot(0));
        EXPECT_EQ(dish->playerBack.get(), wo.child(1)) << "the waiter's back is recorded all the same";
        // The player still takes it, onto its own back.
        Food* again = takeAndLand(0);
        // The waiter's back recorded earlier must not redirect the dish: it hangs under the
        // player, and the waiter's anchor is still at 1.35 rather than 1.95.
        EXPECT_EQ(again, dish);
        EXPECT_EQ(dish->object().parent(), &player());
        EXPECT_NEAR(dish->object().localPosition().y, Scene::kBackHeight, 1e-4f);
        EXPECT_NEAR(wo.child(1)->localPosition().y, 1.35f, 1e-5f);
    } else {
        EXPECT_FALSE(dish->goToPlayerBack);
        EXPECT_EQ(dish->object().parent(), &wo);
        EXPECT_EQ(waiter.collectedFood.get(), dish);
        EXPECT_EQ(dish->_Waiter.get(), &waiter);
        EXPECT_TRUE(pm().collectedFood.empty());
        // The dish takes the anchor's old height of 1.35, and the anchor moves up to 1.95.
        EXPECT_NEAR(dish->object().localPosition().y, 1.35f, 1e-4f);
        EXPECT_NEAR(wo.child(1)->localPosition().y, 1.35f + kStep, 1e-5f);
        EXPECT_EQ(waitingOn(0).size(), 1u) << "refilled on landing";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WaiterPickupTest,
                         ::testing::Values(WaiterCase::WithoutTable, WaiterCase::OtherKind, WaiterCase::AlreadyCarrying,
                                           WaiterCase::Matching));

TEST_F(FoodTest, ADishOnATableWhereNobodySitsIsRemovedFiveSecondsLater) {
    auto& probe = table().object().addComponent<FoodProbe>();
    Food* dish = takeAndLand(0);
    // The raw dish pointer dangles once the dish is removed, so the later checks ask this
    // reference instead.
    Ref<SceneObject> dishRef = dish->object().ref();
    serve("Burger");  // claimed, but the customer has not sat down yet
    ASSERT_TRUE(pm().collectedFood.empty());
    tw.advance(0.5);
    ASSERT_EQ(probe.entered.size(), 1u) << "the dish landed in the table's volume";
    EXPECT_EQ(dish->table.get(), &table());
    const double landed = probe.entered[0];
    while (now() < landed + 4.95) tw.step();
    EXPECT_TRUE(dishRef.alive());
    EXPECT_FALSE(tw.log().contains("handling food destroy bug"));
    // Moves the clock from about 4.95 s to 5.05 s after the landing, across the check at 5 s.
    tw.advance(0.1);
    EXPECT_FALSE(dishRef.alive());
    EXPECT_EQ(tw.log().count("handling food destroy bug"), 1);
}

TEST_F(FoodTest, ADishOnATableWhoseCustomerStaysIsRemovedAtTheFirstCheckAfterTheCustomerLeft) {
    auto& probe = table().object().addComponent<FoodProbe>();
    // A seated customer that takes far longer to eat than the test runs.
    SceneObject& guestObject = w().createObject("Guest");
    auto& guest = guestObject.addComponent<Customer>();
    guest.eatingTime = 1000.f;
    tw.step();
    // The table has to be set before Sit, which registers the guest as that table's _Customer.
    guest.table = Ref<Table>(table());
    guest.Sit();
    ASSERT_EQ(table()._Customer.get(), &guest);

    Food* dish = takeAndLand(1);
    Ref<SceneObject> dishRef = dish->object().ref();
    serve("Pizza");
    tw.advance(0.5);
    ASSERT_EQ(probe.entered.size(), 1u);
    EXPECT_EQ(guest.food.get(), &dish->object()) << "the dish started the meal";
    const double landed = probe.entered[0];
    // Checks at +5 and +7 s find the customer seated; it leaves at +7.5 s.
    while (now() < landed + 7.5) tw.step();
    EXPECT_TRUE(dishRef.alive());
    // Leaving between two checks does not remove the dish at once. The checks fall at 5, 7 and 9 s
    // after the landing, so it is still there at 8.95 s and gone by 9.05 s.
    guest.GotoExit();
    ASSERT_FALSE(table()._Customer);
    while (now() < landed + 8.95) tw.step();
    EXPECT_TRUE(dishRef.alive()) << "no check between +7 and +9 s";
    tw.advance(0.1);
    EXPECT_FALSE(dishRef.alive());
    EXPECT_EQ(tw.log().count("handling food destroy bug"), 1);
}

TEST_F(FoodTest, ADishWhoseTableIsGoneStays) {
    Food* dish = takeAndLand(2);
    Ref<SceneObject> dishRef = dish->object().ref();
    serve("Soda");
    tw.advance(1.0);
    // The dish must already know its table, or destroying the table would prove nothing.
    ASSERT_EQ(dish->table.get(), &table());
    w().destroy(table().object());
    // Long enough to pass the times at which removal checks would fall, 5, 7 and 9 s after the
    // landing.
    tw.advance(10.0);
    EXPECT_TRUE(dishRef.alive());
    EXPECT_FALSE(tw.log().contains("handling food destroy bug"));
}

TEST_F(FoodTest, DownYPoseLowersTheDishByOneStep) {
    Food* dish = takeAndLand(0);
    const glm::vec3 before = dish->object().position();
    dish->DownYPose();
    EXPECT_NEAR(dish->object().position().y, before.y - kStep, 1e-5f);
    EXPECT_NEAR(dish->object().position().x, before.x, 1e-5f);
}

}  // namespace
}  // namespace sp
