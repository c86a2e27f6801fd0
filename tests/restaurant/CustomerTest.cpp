/*
 * Runs a diner through its cycle in a small test world: claim a table, sit, order, eat, leave
 * money and walk out. The first fixture uses customers without a navigation agent, so its tests
 * call Sit, Eat and GotoExit themselves and advance the simulated clock in between. The second
 * builds a floor for navigation and lets the agent bring the customer to its chair. In both, the
 * scene must be loaded before a customer is added, and one step must pass before its table is
 * read. Results come from fields of the customer and its Table, and from RunStats counters
 * compared with an earlier reading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/anim/AnimationParams.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavColliderGeometry.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/MainCamera.h"
#include "engine/ui/WorldPicture.h"
#include "restaurant/Customer.h"
#include "restaurant/CustomerSpawner.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"
#include "support/TestWorld.h"
#include "tests/restaurant/DinerTestParts.h"

namespace sp {
namespace {

/// Smallest signed difference a - b of two yaws, in degrees.
float yawDelta(float a, float b) { return std::fmod(a - b + 540.f, 360.f) - 180.f; }

float yawOf(const SceneObject& o) { return o.eulerAngles().y; }

// ---- without navigation: the steps of the cycle called directly ----

class CustomerTest : public ::testing::Test {
protected:
    /// An area with one table (chair at chairYaw on a table at tableYaw) and a spawner; returns the area.
    SceneObject& addArea(World& w, const std::string& name, glm::vec3 at, float chairYaw = 0.f, float tableYaw = 0.f) {
        SceneObject& area = w.createObject(name);
        area.setPosition(at);
        SceneObject& spawnAt = test::addAnchor(w, &area, "Spawn", {0.f, 0.f, 4.f});
        SceneObject& exitAt = test::addAnchor(w, &area, "Exit", {6.f, 0.f, 4.f});
        // Dereferences customerTemplate, so loadTemplates has to run before the first area is
        // added.
        test::addSpawner(w, area, *customerTemplate, spawnAt, exitAt);
        test::addTable(w, area, "Table", {0.f, 0.f, 0.f}, chairYaw, tableYaw);
        return area;
    }
    /// A customer made in area (as the spawner does), started (it claims the area's free table).
    Customer& addCustomer(SceneObject& area) {
        SceneObject& c = tw.world().instantiate(*customerTemplate, area.position() + glm::vec3(0.f, 0.f, 4.f),
                                               glm::quat(1, 0, 0, 0), &area);
        // Callers dereference table as soon as this returns, so the customer's start has to have
        // run by then. The clock moves on one frame as well.
        tw.step();
        return *c.getComponent<Customer>();
    }
    // The pile comes first because the customer template keeps a reference to it. Without an agent
    // nothing walks, so a customer stays where a test puts it.
    void loadTemplates() {
        tw.load([this](World& w) {
            pileTemplate = &test::addCashPileTemplate(w);
            customerTemplate = &test::addCustomerTemplate(w, *pileTemplate, /*withAgent=*/false, kEatingTime);
        });
    }
    SceneObject& addDish() { return tw.world().createObject("Dish"); }

    // The walk-out follows 2 s after the meal ends, so a customer that starts eating at T clears
    // its dish at T + 1.5 and leaves at T + 3.5.
    static constexpr float kEatingTime = 1.5f;
    // Declared before physics, whose initialiser uses tw.world(); members are built in this order
    // and destroyed in reverse.
    test::TestWorld tw;
    PhysicsSystem physics{tw.world()};
    SceneObject* pileTemplate = nullptr;
    SceneObject* customerTemplate = nullptr;
};

TEST_F(CustomerTest, SeatYawFollowsTheChairsWorldYaw) {
    struct Case {
        float chairYaw;
        float tableYaw;  ///< the chair's world yaw is the sum
        int32_t before;  ///< yRotationPos from an earlier sit
        int32_t expected;
    };
    // Three world yaws set a value: 270 gives 90, 0 gives 180 and 90 gives -90. The sum counts
    // modulo a full turn, so a chair at 270 on a table at 90 is at 0 and expects 180. The 89.5 row
    // shows that a near miss is not taken for 90: the earlier 0 stays.
    const Case cases[] = {
        {270.f, 0.f, 0, 90},   {0.f, 0.f, 0, 180},    {90.f, 0.f, 0, -90},  {180.f, 0.f, 0, 0},
        {45.f, 0.f, 0, 0},     {90.f, 180.f, 0, 90},  {180.f, 90.f, 0, 90}, {270.f, 90.f, 0, 180},
        {180.f, 0.f, -90, -90},  // a yaw outside the three leaves the earlier value
        {89.5f, 0.f, 0, 0},
    };
    loadTemplates();
    std::vector<SceneObject*> areas;
    for (size_t i = 0; i < std::size(cases); ++i)
        areas.push_back(&addArea(tw.world(), "Area" + std::to_string(i), {12.f * static_cast<float>(i), 0.f, 0.f},
                                 cases[i].chairYaw, cases[i].tableYaw));
    tw.step();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("chair " + std::to_string(c.chairYaw) + " on table " + std::to_string(c.tableYaw));
        Customer& customer = addCustomer(*areas[i]);
        ASSERT_NE(customer.table.get(), nullptr);
        // Written just before Sit so that a row without a match can prove nothing was assigned:
        // chair 180 starts from -90 and must still read -90.
        customer.yRotationPos = c.before;
        customer.Sit();
        EXPECT_EQ(customer.yRotationPos, c.expected);
        EXPECT_EQ(customer.rotationSpeed, 150.f);
    }
}

TEST_F(CustomerTest, SeatedItTurnsAtOneHundredFiftyDegreesPerSecondToItsSeatYaw) {
    loadTemplates();
    SceneObject& area = addArea(tw.world(), "Area", {0.f, 0.f, 0.f}, 0.f);  // seat yaw 180
    tw.step();
    Customer& c = addCustomer(area);
    tw.advance(1.0);
    EXPECT_FLOAT_EQ(yawOf(c.object()), 0.f) << "no turning before it sits (rotation speed 0)";
    c.Sit();
    const double satAt = tw.world().time().time;
    float previous = yawOf(c.object());
    float turned = 0.f;
    // At 150 degrees per second this covers about 75 of the 180 degrees, so the customer is still
    // turning in the last frame and the steps can be summed.
    for (int frame = 0; frame < 30; ++frame) {  // half a second
        tw.step();
        const float now = yawOf(c.object());
        const float step = std::fabs(yawDelta(now, previous));
        EXPECT_LE(step, 150.f * test::TestWorld::kFrame + 1e-2f);
        turned += step;
        previous = now;
    }
    EXPECT_NEAR(turned, 150.f * static_cast<float>(tw.world().time().time - satAt), 0.5f);
    tw.advance(1.0);
    EXPECT_NEAR(std::fabs(yawDelta(yawOf(c.object()), 180.f)), 0.f, 0.05f);
    // Pitch and roll stay level.
    EXPECT_NEAR(c.object().up().y, 1.f, 1e-4f);
}

TEST_F(CustomerTest, OrderIsWrittenToTheTableAndTheBubbleShowsTheMatchingPicture) {
    loadTemplates();
    SceneObject& area = addArea(tw.world(), "Area", {0.f, 0.f, 0.f});
    tw.step();
    std::vector<std::string> seen;
    // Thirty rounds make it very unlikely that a dish is missed: with three dishes picked evenly
    // and independently, the chance is about 3 x (2/3)^30, or 1 in 64,000.
    for (int i = 0; i < 30; ++i) {
        Customer& c = addCustomer(area);
        // Relies on the previous round having freed the table; otherwise the new customer would
        // have none to refer to.
        Table& t = *c.table;
        c.Sit();
        EXPECT_TRUE(t.isCustomerSit);
        EXPECT_EQ(t._Customer.get(), &c);
        EXPECT_FALSE(c.anim->getBool("isWalking"));
        ASSERT_NE(std::find(test::kDishNames.begin(), test::kDishNames.end(), t.orderedFoodName),
                  test::kDishNames.end());
        WorldPicture& bubble = *c.orderedFoodSprite;
        EXPECT_TRUE(bubble.object().activeInHierarchy());
        // addSpawner fills names and pictures in step, so Pizza has to go with the picture Order
        // Pizza; a shifted index would show another dish.
        EXPECT_EQ(bubble.picture, "Order " + t.orderedFoodName);
        seen.push_back(t.orderedFoodName);
        // Next round: this customer goes away and the table is free again.
        c.GotoExit();
        tw.world().destroy(c.object());
        tw.step();
    }
    for (const std::string& name : test::kDishNames)
        EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << name << " is ordered too";
}

TEST_F(CustomerTest, TheOrderBubbleFacesTheCameraUntilTheCustomerEats) {
    loadTemplates();
    SceneObject& camera = tw.world().createObject("Camera");
    camera.setEulerAngles({55.f, 20.f, 0.f});
    camera.addComponent<MainCamera>();
    SceneObject& area = addArea(tw.world(), "Area", {0.f, 0.f, 0.f});
    tw.step();
    Customer& c = addCustomer(area);
    c.Sit();
    tw.advance(2.0);  // done turning to its seat (while it turns, the bubble lags one frame's turn)
    SceneObject& bubble = c.orderedFoodSprite->object();
    for (float yaw : {20.f, 120.f, 300.f}) {
        SCOPED_TRACE(yaw);
        camera.setEulerAngles({40.f, yaw, 0.f});
        tw.step();
        // Forward alone would still allow the picture to roll about its viewing axis; comparing up
        // as well fixes the whole orientation.
        EXPECT_NEAR(glm::distance(bubble.forward(), camera.forward()), 0.f, 1e-4f);
        EXPECT_NEAR(glm::distance(bubble.up(), camera.up()), 0.f, 1e-4f);
    }
    // Taken before Eat, because the plain reference must not be used once the bubble is destroyed;
    // the Ref turns false instead.
    Ref<SceneObject> bubbleRef = bubble.ref();
    c.food = addDish().ref();
    c.Eat();
    tw.step();
    EXPECT_FALSE(bubbleRef) << "the bubble is gone once eating starts";
    camera.setEulerAngles({40.f, 10.f, 0.f});
    tw.step();  // and nothing turns a bubble any more
}

TEST_F(CustomerTest, MealCelebrationThenCashPileAndTheTableIsFreedAsItStartsWalkingOut) {
    loadTemplates();
    SceneObject& area = addArea(tw.world(), "Area", {0.f, 0.f, 0.f});
    tw.step();
    Customer& c = addCustomer(area);
    Table& t = *c.table;
    c.Sit();
    tw.advance(2.0);  // turned to its seat yaw of 180
    // A spot away from the spawn and the table's centre, so the pile's x and z further down can
    // only have come from the customer.
    c.object().setPosition({0.3f, 0.f, 1.1f});
    SceneObject& dish = addDish();
    Ref<SceneObject> dishRef = dish.ref();
    t.isFoodDelivered = true;  // what the table itself does as the dish lands
    const int64_t servedBefore = RunStats::get().customersServed;
    c.food = dish.ref();
    c.Eat();
    const double ateAt = tw.world().time().time;
    EXPECT_TRUE(c.anim->getBool("isEating"));
    EXPECT_TRUE(c.isInvoking("EatingTime"));
    while (tw.world().time().time < ateAt + kEatingTime - 0.05) tw.step();
    EXPECT_TRUE(dishRef) << "still eating";
    EXPECT_FALSE(c.anim->getBool("isVictory"));
    // Goes from 0.05 s before the meal's end to about 0.05 s after it (1.45 to 1.55), which pins
    // the change to that window without needing an exact frame.
    tw.advance(0.1);
    EXPECT_FALSE(dishRef) << "the dish is cleared when the meal ends";
    EXPECT_TRUE(c.anim->getBool("isVictory"));
    EXPECT_TRUE(c.anim->getBool("isWalking"));
    // The walk-out is only scheduled at this point; it runs 2 s later, which is why the table
    // flags and the pile count are still unchanged.
    EXPECT_TRUE(c.isInvoking("GotoExit"));
    EXPECT_TRUE(t.isFull && t.isCustomerSit && t.isFoodDelivered) << "celebrating at the table";
    EXPECT_EQ(test::countCashPiles(tw.world()), 0);
    while (tw.world().time().time < ateAt + kEatingTime + 2.0 - 0.05) tw.step();
    EXPECT_TRUE(t.isFull);
    tw.advance(0.1);
    // Walking out: the table is free at once, while the customer is still in the restaurant.
    EXPECT_FALSE(t.isFull);
    EXPECT_FALSE(t.isCustomerSit);
    EXPECT_FALSE(t.isFoodDelivered);
    EXPECT_FALSE(t._Customer);
    EXPECT_EQ(t.orderedFoodName, "None");
    EXPECT_FALSE(c.object().isDestroyed());
    EXPECT_EQ(c.rotationSpeed, 0.f);
    EXPECT_EQ(RunStats::get().customersServed, servedBefore + 1);
    // Has to be fatal, since without a pile the loop below would check nothing and pass.
    ASSERT_EQ(test::countCashPiles(tw.world()), 1);
    for (SceneObject* o : tw.world().roots()) {
        if (o->name() != "CashPile") continue;
        EXPECT_FLOAT_EQ(o->position().x, 0.3f);
        EXPECT_FLOAT_EQ(o->position().z, 1.1f);
        EXPECT_FLOAT_EQ(o->position().y, 0.25f) << "the template's own height";
        EXPECT_NEAR(std::fabs(yawDelta(yawOf(*o), yawOf(c.object()))), 0.f, 1e-3f);
    }
    // A free table is what a new customer claims.
    Customer& next = addCustomer(area);
    EXPECT_EQ(next.table.get(), &t);
}

TEST_F(CustomerTest, ASecondDishGivesTwoMealsAndTwoCashPilesButFreesTheTableOnlyOnce) {
    loadTemplates();
    SceneObject& area = addArea(tw.world(), "Area", {0.f, 0.f, 0.f});
    tw.step();
    Customer& c = addCustomer(area);
    Table& t = *c.table;
    c.Sit();
    const int64_t servedBefore = RunStats::get().customersServed;
    SceneObject& first = addDish();
    c.food = first.ref();
    c.Eat();
    // With the first Eat at 0 and the second at 0.5, the meals end at 1.5 and 2.0 and the
    // walk-outs come at 3.5 and 4.0. The waits below stop 0.05 s after the first meal's end and
    // after each walk-out.
    const double firstAt = tw.world().time().time;
    tw.advance(0.5);
    SceneObject& second = addDish();
    Ref<SceneObject> secondRef = second.ref();
    c.food = second.ref();  // a second dish lands before the customer leaves
    c.Eat();
    const double secondAt = tw.world().time().time;
    while (tw.world().time().time < firstAt + kEatingTime + 0.05) tw.step();
    EXPECT_FALSE(secondRef) << "food holds the second dish, which the first meal's end clears";
    while (tw.world().time().time < firstAt + kEatingTime + 2.05) tw.step();
    EXPECT_EQ(test::countCashPiles(tw.world()), 1);
    EXPECT_FALSE(t.isFull) << "freed by the first walk-out";
    // Another customer claims and takes the table before the second walk-out.
    Customer& other = addCustomer(area);
    ASSERT_EQ(other.table.get(), &t);
    other.Sit();
    // A copy, because a reference would follow the table's field and the comparison at the end
    // could not fail.
    const std::string otherOrder = t.orderedFoodName;
    while (tw.world().time().time < secondAt + kEatingTime + 2.05) tw.step();
    EXPECT_EQ(test::countCashPiles(tw.world()), 2) << "each walk-out leaves its own pile";
    EXPECT_TRUE(t.isFull) << "the second walk-out leaves the new customer's table alone";
    EXPECT_TRUE(t.isCustomerSit);
    EXPECT_EQ(t._Customer.get(), &other);
    EXPECT_EQ(t.orderedFoodName, otherOrder);
    EXPECT_EQ(RunStats::get().customersServed, servedBefore + 1) << "one customer served";
    EXPECT_FALSE(c.isInvoking("GotoExit"));
}

TEST_F(CustomerTest, TouchingTheExitBeforeEatingRemovesItAndFreesItsTable) {
    loadTemplates();
    SceneObject& area = addArea(tw.world(), "Area", {0.f, 0.f, 0.f});
    test::addExitTrigger(tw.world(), &area, {0.f, 0.f, 8.f}, {1.f, 2.f, 1.f});
    tw.step();
    const int64_t spawnedBefore = RunStats::get().customersSpawned;
    Customer& c = addCustomer(area);
    Ref<Customer> ref(&c);
    Table& t = *c.table;
    c.object().setPosition({0.f, 0.f, 8.f});
    tw.step(3);
    EXPECT_FALSE(ref);
    EXPECT_EQ(RunStats::get().customersSpawned, spawnedBefore + 1) << "replaced by its spawner";
    ASSERT_EQ(tw.world().findAll<Customer>().size(), 1u);
    Customer& replacement = *tw.world().findAll<Customer>()[0];
    EXPECT_EQ(replacement.table.get(), &t) << "the table was given back: the replacement takes it";
    EXPECT_TRUE(t.isFull);
    EXPECT_EQ(t.orderedFoodName, "None");
    EXPECT_FALSE(replacement.isInvoking("FindFreeTable"));
}

// ---- with navigation: walking, sitting and walking out on a real surface ----

class WalkingCustomerTest : public ::testing::Test {
protected:
    WalkingCustomerTest() {
        // Runs after all members are built, so the world can be given nav here. The geometry
        // source must be registered before load, which builds the surface from it.
        tw.addSystem(nav);
        nav.addGeometrySource(addSolidBoxColliders);
    }
    void load() {
        tw.load([this](World& w) {
            SceneObject& floor = w.createObject("Floor");
            floor.setPosition({0.f, -0.1f, 0.f});
            floor.addComponent<NavFloor>().size = {24.f, 0.2f, 24.f};
            floor.addComponent<BoxCollider>().size = {24.f, 0.2f, 24.f};
            SceneObject& pile = test::addCashPileTemplate(w);
            SceneObject& customer = test::addCustomerTemplate(w, pile, /*withAgent=*/true);
            SceneObject& area = w.createObject("Area");
            // Chair at (6, 0, 1.05), yaw 0: seat yaw 180. The customer enters far to the west.
            SceneObject& spawnAt = test::addAnchor(w, &area, "Spawn", {-6.f, 0.f, 1.05f});
            SceneObject& exitAt = test::addAnchor(w, &area, "Exit", {6.f, 0.f, 9.f});
            spawner = &test::addSpawner(w, area, customer, spawnAt, exitAt);
            table = &test::addTable(w, area, "Table", {6.f, 0.f, 0.f});
        });
        // Built only after the floor and the table's solid body are in the scene, since these
        // boxes shape the surface. A fatal failure here leaves load but not the calling test.
        ASSERT_TRUE(nav.buildFromScene(tw.world()));
    }
    Customer& spawn() {
        spawner->SpawnCustomer();
        tw.step();
        // Takes the last customer found as the new one, which matters in the test where two are
        // present.
        return *tw.world().findAll<Customer>().back();
    }

    NavSystem nav;  // outlives the world
    test::TestWorld tw;
    PhysicsSystem physics{tw.world()};
    CustomerSpawner* spawner = nullptr;
    Table* table = nullptr;
};

TEST_F(WalkingCustomerTest, WhileWalkingItTurnsOnlyAlongItsPathThenSitsAndTurnsToItsSeat) {
    load();
    Customer& c = spawn();
    EXPECT_TRUE(table->isFull) << "claimed before it arrives";
    EXPECT_FALSE(table->isCustomerSit);
    EXPECT_EQ(c.agent.get(), c.object().getComponent<NavAgent>());
    EXPECT_TRUE(c.agent->updateRotation);
    // The chair is 12 away in x, 3.75 s at the agent's speed of 3.2, so after 1 s the customer is
    // still on its way.
    tw.advance(1.0);
    // Heading east (+x) along its path: yaw 90, though its seat yaw is 180.
    EXPECT_FALSE(table->isCustomerSit);
    EXPECT_EQ(c.rotationSpeed, 0.f);
    EXPECT_NEAR(yawDelta(yawOf(c.object()), 90.f), 0.f, 5.f);
    EXPECT_GT(glm::length(c.agent->velocity()), 1.f);
    double satAt = -1.0;
    for (int i = 0; i < 600 && satAt < 0.0; ++i) {
        tw.step();
        if (table->isCustomerSit) satAt = tw.world().time().time;
    }
    ASSERT_GT(satAt, 0.0) << "sits within 10 s";
    const glm::vec3 chair = table->chairTransform->position();
    EXPECT_LT(glm::distance(glm::vec2(c.object().position().x, c.object().position().z), glm::vec2(chair.x, chair.z)), 0.2f);
    EXPECT_TRUE(c.agent->isStopped());
    EXPECT_EQ(c.yRotationPos, 180);
    EXPECT_EQ(c.rotationSpeed, 150.f);
    // From about 90 to 180 at 150 degrees per second: about 0.6 s.
    tw.advance(0.3);
    const float halfway = yawOf(c.object());
    EXPECT_GT(yawDelta(180.f, halfway), 20.f);
    tw.advance(0.6);
    EXPECT_NEAR(yawDelta(yawOf(c.object()), 180.f), 0.f, 0.1f);
}

TEST_F(WalkingCustomerTest, WalkingOutItStopsTurningToItsSeatAndFollowsThePathToTheExit) {
    load();
    Customer& c = spawn();
    for (int i = 0; i < 600 && !table->isCustomerSit; ++i) tw.step();
    ASSERT_TRUE(table->isCustomerSit);
    tw.advance(1.0);
    c.GotoExit();
    EXPECT_FALSE(table->isFull) << "free from the moment it starts walking out";
    // A speed left at 150 would keep pulling the customer back to its seat yaw against the agent's
    // own turning.
    EXPECT_EQ(c.rotationSpeed, 0.f);
    EXPECT_FALSE(c.agent->isStopped());
    // The agent turns at 540 degrees per second, a half turn in a third of a second, and the exit
    // is nearly 8 away, so after 1 s it faces its path and still walks.
    tw.advance(1.0);
    // The exit lies north (+z): it faces yaw 0 along its path, not its seat yaw of 180.
    EXPECT_GT(glm::length(c.agent->velocity()), 1.f);
    EXPECT_NEAR(yawDelta(yawOf(c.object()), 0.f), 0.f, 10.f);
    EXPECT_FALSE(table->isCustomerSit) << "walking away does not sit it down again";
}

TEST_F(WalkingCustomerTest, OnItsWayOutItNeverSitsAgainAtATableAnotherCustomerClaimed) {
    load();
    Customer& c = spawn();
    for (int i = 0; i < 600 && !table->isCustomerSit; ++i) tw.step();
    ASSERT_TRUE(table->isCustomerSit);
    // An exit right at the chair: the way out is "reached" at once.
    SceneObject& exitAtChair = test::addAnchor(tw.world(), table->object().parent(), "ExitAtChair",
                                              table->chairTransform->position());
    // addAnchor sets a local position, and the chair's world position serves because the area
    // stands at the origin. Set before GotoExit, which sends the agent there.
    c.exitTransform = exitAtChair.ref();
    c.GotoExit();
    Customer& next = spawn();
    ASSERT_EQ(next.table.get(), table) << "the freed table is claimed by the newcomer";
    // Two seconds, less than the newcomer's walk of about 3.75 s, so only the leaving customer is
    // near the chair and a second sitting would be its own.
    for (int i = 0; i < 120; ++i) {
        tw.step();
        ASSERT_NE(table->_Customer.get(), &c) << "the one leaving sat down again";
    }
    EXPECT_TRUE(table->isFull);
    // It stands on the chair's spot (its "exit" is there): take it away so the newcomer can sit.
    tw.world().destroy(c.object());
    for (int i = 0; i < 900 && !table->isCustomerSit; ++i) tw.step();
    EXPECT_TRUE(table->isCustomerSit);
    EXPECT_EQ(table->_Customer.get(), &next) << "the newcomer sits, not the one leaving";
}

}  // namespace
}  // namespace sp
