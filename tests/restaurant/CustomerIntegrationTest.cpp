// A small restaurant on a real navigation surface: customers come, walk to their chairs, sit,
// are served by dishes jumping onto their tables, eat, walk out through the exit trigger and are
// replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavColliderGeometry.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/tween/TweenSystem.h"
#include "restaurant/Customer.h"
#include "restaurant/CustomerSpawner.h"
#include "restaurant/Food.h"
#include "restaurant/GameEvents.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"
#include "support/TestWorld.h"
#include "tests/restaurant/DinerTestParts.h"

namespace sp {
namespace {

// The door and the exit lie on opposite sides at z 7 and the tables at z 0, so customers have to
// cross the room both ways.
const glm::vec3 kSpawnPoint{-9.f, 0.f, 7.f};
const glm::vec3 kExitPoint{10.f, 0.f, 7.f};

/// Counts the food-delivered events.
class DeliveryCounter : public Component {
public:
    int heard = 0;

protected:
    void onStart() override {
        // Reads the current GameEvents object, so that object must already be in the world when
        // this component starts; load() creates it first.
        GameEvents::current->subscribe(*this, [this] { ++heard; });
    }
};

/// What the test saw of one customer.
struct Visit {
    // Becomes null when the customer is destroyed, which step() takes as the sign that it has
    // left.
    Ref<Customer> customer;
    Table* table = nullptr;
    double seenAt = -1.0;
    // Negative until the customer sits, which also serves as the mark that the moment has not been
    // noted yet.
    double satAt = -1.0;
    bool left = false;
};

class CustomerIntegrationTest : public ::testing::Test {
protected:
    CustomerIntegrationTest() {
        // The navigation system joins the world before the scene is loaded, and solid box
        // colliders are registered as a source of geometry, so the crate shapes the surface
        // without a marker of its own. Both must be in place before the surface is built.
        tw.addSystem(nav);
        nav.addGeometrySource(addSolidBoxColliders);
    }

    void load() {
        tw.load([this](World& w) {
            w.createObject("Events").addComponent<GameEvents>();
            counter = &w.createObject("Counter").addComponent<DeliveryCounter>();
            SceneObject& pile = test::addCashPileTemplate(w);
            SceneObject& customer = test::addCustomerTemplate(w, pile, /*withAgent=*/true, kEatingTime);

            SceneObject& root = w.createObject("Restaurant");
            SceneObject& floor = w.createObject("Floor", &root);
            // The floor is 0.2 thick and centred at -0.1, so its top lies at y 0, the height of
            // the anchors and tables.
            floor.setPosition({0.f, -0.1f, 0.f});
            floor.addComponent<NavFloor>().size = {24.f, 0.2f, 24.f};
            floor.addComponent<BoxCollider>().size = {24.f, 0.2f, 24.f};
            // Obstacles between the door and the tables: a pillar marker and a solid crate.
            SceneObject& pillar = w.createObject("Pillar", &root);
            pillar.setPosition({-6.5f, 0.5f, 4.f});
            pillar.addComponent<NavObstacle>().size = {1.f, 1.f, 1.f};
            SceneObject& crate = w.createObject("Crate", &root);
            crate.setPosition({-1.5f, 0.f, 5.f});
            auto& crateBox = crate.addComponent<BoxCollider>();
            crateBox.size = {1.5f, 1.f, 1.f};
            // Half the height of 1 lifts the box so that it stands on the floor, from y 0 to y 1.
            crateBox.center = {0.f, 0.5f, 0.f};

            SceneObject& spawnAt = test::addAnchor(w, &root, "CustomerSpawn", kSpawnPoint, 90.f);
            SceneObject& exitAt = test::addAnchor(w, &root, "CustomerExit", kExitPoint);
            // Placed at x 8, two units short of the exit point at x 10, so a customer on its way
            // there meets the trigger before it arrives.
            test::addExitTrigger(w, &root, kExitPoint - glm::vec3(2.f, 0.f, 0.f), {1.f, 2.f, 10.f});

            SceneObject& area = w.createObject("DiningRoom", &root);
            spawner = &test::addSpawner(w, area, customer, spawnAt, exitAt);
            // The tables stand at x -4, 0 and 4.
            for (int i = 0; i < 3; ++i)
                tables.push_back(&test::addTable(w, area, "Table " + std::to_string(i),
                                                 {-4.f + 4.f * static_cast<float>(i), 0.f, 0.f}));
        });
        // The surface is taken from the objects in the scene, so it can only be built once loading
        // has filled the world.
        ASSERT_TRUE(nav.buildFromScene(tw.world()));
    }

    /// One frame, noting customers that appeared, sat down and left.
    void step() {
        // The world moves first and the notes are taken afterwards, so each recorded time is that
        // of the finished frame.
        tw.step();
        const double now = tw.world().time().time;
        for (Customer* c : tw.world().findAll<Customer>()) {
            bool known = false;
            // The record of a destroyed customer yields null and so matches no living one, which
            // means a newcomer always gets a record of its own.
            for (const Visit& v : visits) known = known || v.customer.get() == c;
            if (!known) visits.push_back({Ref<Customer>(c), nullptr, now, -1.0, false});
        }
        // Records are kept after a customer leaves, so indices stay stable: 0 to 2 are the first
        // customers and 3 to 5 their replacements.
        for (Visit& v : visits) {
            Customer* c = v.customer.get();
            if (!c) {
                v.left = true;
                continue;
            }
            // Sitting counts only when the customer and the table point at each other and the
            // table reports it. Only the first such frame is kept, and the table is stored with it
            // because the test needs it later.
            if (v.satAt < 0.0 && c->table && c->table->isCustomerSit && c->table->_Customer.get() == c) {
                v.satAt = now;
                v.table = c->table.get();
            }
        }
    }
    // Takes an absolute world time, not a duration. The small tolerance avoids an extra frame when
    // the summed frame times fall a hair short of the goal.
    void runUntil(double seconds) {
        while (tw.world().time().time + 1e-9 < seconds) step();
    }
    // Counts everyone who has sat down and still exists, so a customer who has stood up and is
    // walking out is included until it is destroyed.
    int seatedCount() const {
        int n = 0;
        for (const Visit& v : visits) n += (v.satAt >= 0.0 && !v.left) ? 1 : 0;
        return n;
    }

    /// A dish for the table's order, handed over from a little way off (it jumps onto the table top).
    Food& serve(Table& table) {
        SceneObject& o = tw.world().createObject("Dish " + table.orderedFoodName);
        o.setTag("Food");
        o.setPosition(table.object().position() + glm::vec3(0.f, 1.f, -5.f));
        auto& box = o.addComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {0.4f, 0.3f, 0.4f};
        auto& food = o.addComponent<Food>();
        food.foodName = table.orderedFoodName;
        food.PayCash(*table.tableTopTramsform);
        return food;
    }

    static constexpr float kEatingTime = 1.f;
    NavSystem nav;  // outlives the world
    test::TestWorld tw;
    PhysicsSystem physics{tw.world()};
    TweenSystem tweens{tw.world()};
    CustomerSpawner* spawner = nullptr;
    DeliveryCounter* counter = nullptr;
    std::vector<Table*> tables;
    std::vector<Visit> visits;
};

TEST_F(CustomerIntegrationTest, EveryCustomerSitsAtItsChairIsServedWalksOutAndIsReplaced) {
    load();
    // The statistics may hold numbers from earlier tests in the same process, so the check at the
    // end compares against this starting value.
    const int64_t servedBefore = RunStats::get().customersServed;

    // Arrival: three customers, each at its own chair and seated within 15 s of game time.
    for (int i = 0; i < 15 * 60 && seatedCount() < 3; ++i) step();
    ASSERT_EQ(visits.size(), 3u);
    ASSERT_EQ(seatedCount(), 3) << "all seated within 15 s";
    EXPECT_LE(tw.world().time().time, 15.0);
    for (const Visit& v : visits) {
        SCOPED_TRACE(v.table->object().name());
        Customer& c = *v.customer;
        const glm::vec3 chair = v.table->chairTransform->position();
        const glm::vec3 at = c.object().position();
        // Measured on the floor plane only; the height of the chair's anchor plays no part.
        EXPECT_LT(glm::distance(glm::vec2(at.x, at.z), glm::vec2(chair.x, chair.z)), 0.25f);
        EXPECT_EQ(c.yRotationPos, 180);
        EXPECT_NE(v.table->orderedFoodName, "None");
    }
    EXPECT_NE(visits[0].table, visits[1].table);
    EXPECT_NE(visits[1].table, visits[2].table);
    EXPECT_NE(visits[0].table, visits[2].table);
    runUntil(tw.world().time().time + 1.0);  // settle and turn to the table

    // Service: a dish for every table, through the dish's own hand-over.
    std::vector<Ref<SceneObject>> dishes;
    for (Table* t : tables) dishes.push_back(serve(*t).object().ref());
    // Leaves the dishes time to land, yet stays short of the 1 s meal, so the eating state can
    // still be seen.
    runUntil(tw.world().time().time + 0.6);
    EXPECT_EQ(counter->heard, 3) << "every landing raised the event";
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(tables[i]->isFoodDelivered);
        Customer* c = tables[i]->_Customer.get();
        ASSERT_NE(c, nullptr);
        // Compares the objects themselves, so a meal started by another table's dish would fail.
        EXPECT_EQ(c->food.get(), dishes[i].get()) << "the dish started the meal";
        EXPECT_TRUE(c->anim->getBool("isEating"));
    }

    // Eating, celebrating, walking out through the exit trigger, replacement.
    const double servedAt = tw.world().time().time;
    // The meal takes 1 s and the remaining 2.1 s cover the celebration, after which the tables
    // must be free and the bills paid.
    runUntil(servedAt + kEatingTime + 2.1);
    for (Table* t : tables) EXPECT_FALSE(t->isFull) << "freed as the customer stands up";
    EXPECT_EQ(test::countCashPiles(tw.world()), 3);
    for (const Ref<SceneObject>& d : dishes) EXPECT_FALSE(d) << "eaten";
    // Runs for 20 s at most and stops early once the first three are gone and three others sit. If
    // that never happens, the loop still ends and the checks below report it.
    for (int i = 0; i < 20 * 60; ++i) {
        step();
        bool allLeft = true;
        for (size_t k = 0; k < 3; ++k) allLeft = allLeft && visits[k].left;
        if (allLeft && seatedCount() == 3) break;
    }
    for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(visits[k].left) << "customer " << k << " reached the exit";
    ASSERT_EQ(visits.size(), 6u) << "each leaver replaced by exactly one";
    EXPECT_EQ(tw.world().findAll<Customer>().size(), 3u);
    // Each line must appear exactly once, so a repeated count for a leaver fails as well as a
    // missing one.
    for (const char* line : {"-1count", "-2count", "-3count"}) EXPECT_EQ(tw.log().count(line), 1) << line;
    EXPECT_EQ(RunStats::get().customersServed, servedBefore + 3);
    for (size_t k = 3; k < 6; ++k) {
        SCOPED_TRACE(k);
        ASSERT_GE(visits[k].satAt, 0.0) << "the replacement sits too";
        // Timed from the frame in which this replacement was first seen, since the three need not
        // appear together.
        EXPECT_LE(visits[k].satAt - visits[k].seenAt, 15.0);
    }
    for (Table* t : tables) EXPECT_TRUE(t->isCustomerSit);
}

}  // namespace
}  // namespace sp
