/*
 * Checks how customers are handed out to tables and how a table notices a dish. SpawnerTest builds
 * a restaurant from a TableLayout, advances game time and reads the result from the customers, the
 * tables' isFull flags and the spawner's logged counts. The count starts at the number of usable
 * tables and drops by one per spawned customer, whether the timed wave, an exit or a purchase
 * asked for it. TableTest moves trigger boxes onto a single table and counts the delivery events.
 * Both fixtures need physics steps before a move shows up as a trigger entry.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "restaurant/Customer.h"
#include "restaurant/CustomerSpawner.h"
#include "restaurant/GameEvents.h"
#include "restaurant/Table.h"
#include "support/TestWorld.h"
#include "tests/restaurant/DinerTestParts.h"

namespace sp {
namespace {

const glm::vec3 kSpawnPoint{-8.f, 0.f, 6.f};
// 15 units from the spawn point along x, so a customer that has just appeared does not touch the
// exit.
const glm::vec3 kExitTriggerAt{7.f, 0.f, 6.f};

/// Where the tables of a test restaurant are.
struct TableLayout {
    int active = 3;        ///< in the spawner's area, switched on
    int inactive = 0;      ///< in the spawner's area, object switched off (not bought yet)
    int lockedArea = 0;    ///< in a sub-area of the spawner's area that is switched off
    int otherArea = 0;     ///< in another area, outside the spawner's parent
};

/// Counts the food-delivered events.
class DeliveryListener : public Component {
public:
    int heard = 0;

protected:
    void onStart() override {
        // Needs a live hub when the listener starts, so the scene has to contain GameEvents by the
        // first step.
        GameEvents::current->subscribe(*this, [this] { ++heard; });
    }
};

class SpawnerTest : public ::testing::Test {
protected:
    void build(const TableLayout& layout) {
        // Fills the fixture's pointers while the world loads, so they are valid only after build()
        // and as long as their objects live. Call it once per test, since the vectors are appended
        // to and not cleared.
        tw.load([this, layout](World& w) {
            SceneObject& pile = test::addCashPileTemplate(w);
            // Without an agent a customer stays where it spawned, which lets the tests compare
            // positions exactly and move customers by hand.
            SceneObject& customer = test::addCustomerTemplate(w, pile, /*withAgent=*/false);
            SceneObject& root = w.createObject("Restaurant");
            SceneObject& spawnAt = test::addAnchor(w, &root, "CustomerSpawn", kSpawnPoint, 90.f);
            SceneObject& exitAt = test::addAnchor(w, &root, "CustomerExit", {9.f, 0.f, 6.f});
            test::addExitTrigger(w, &root, kExitTriggerAt, {1.f, 2.f, 4.f});
            SceneObject& area = w.createObject("Area", &root);
            spawner = &test::addSpawner(w, area, customer, spawnAt, exitAt);
            // x runs on through all four loops, so no two tables share a place: with two active
            // and one unbought they stand at -6, -2 and 2.
            float x = -6.f;
            for (int i = 0; i < layout.active; ++i, x += 4.f)
                active.push_back(&test::addTable(w, area, "Table " + std::to_string(i), {x, 0.f, 0.f}));
            for (int i = 0; i < layout.inactive; ++i, x += 4.f) {
                Table& t = test::addTable(w, area, "Unbought " + std::to_string(i), {x, 0.f, 0.f});
                t.object().setActive(false);
                unbought.push_back(&t);
            }
            SceneObject& locked = w.createObject("LockedArea", &area);
            for (int i = 0; i < layout.lockedArea; ++i, x += 4.f)
                test::addTable(w, locked, "Locked " + std::to_string(i), {x, 0.f, 0.f});
            // The tables in here stay switched on themselves; only their parent is off. A count
            // that looked at each table's own switch would wrongly include them.
            locked.setActive(false);
            SceneObject& other = w.createObject("OtherArea", &root);
            for (int i = 0; i < layout.otherArea; ++i, x += 4.f)
                test::addTable(w, other, "Other " + std::to_string(i), {x, 0.f, -8.f});
        });
        tw.step();  // the spawner starts
    }
    std::vector<Customer*> customers() { return tw.world().findAll<Customer>(); }
    /// The spawner's log lines ("NtableCount", "Ncount"), in order.
    std::vector<std::string> countLines() {
        std::vector<std::string> out;
        for (const std::string& s : tw.log().texts()) {
            // The match is case-sensitive: "2count" passes here, but "3tableCount" ends in "Count"
            // and needs the second test. The size checks ask for at least one character before the
            // suffix and keep the subtraction from wrapping around on short lines.
            const bool count = s.size() > 5 && s.compare(s.size() - 5, 5, "count") == 0;
            const bool tables = s.size() > 10 && s.compare(s.size() - 10, 10, "tableCount") == 0;
            if (count || tables) out.push_back(s);
        }
        return out;
    }
    /// Advances to the given game time (whole frames).
    void advanceTo(double seconds) {
        while (tw.world().time().time + 1e-9 < seconds) tw.step();
    }
    /// Moves a customer into the exit trigger and lets physics report it.
    void walkIntoExit(Customer& c) {
        // The exit destroys the customer during these steps, so c must not be used after the call;
        // hold a Ref to ask whether it is gone.
        c.object().setPosition(kExitTriggerAt);
        tw.step(3);  // at least one fixed physics step
    }

    test::TestWorld tw;
    // Declared after tw because it is built from tw's world, and so it is also destroyed before
    // it.
    PhysicsSystem physics{tw.world()};
    CustomerSpawner* spawner = nullptr;
    std::vector<Table*> active;
    std::vector<Table*> unbought;
};

TEST_F(SpawnerTest, ThreeTablesGiveCustomersAtOneTwoAndThreeSecondsAndNoFourth) {
    build({});
    EXPECT_EQ(countLines(), std::vector<std::string>{"3tableCount"});
    const double expectedAt[3] = {1.0, 2.0, 3.0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Looks 0.05 s to either side of the due time: at 0.95 s there is no customer yet, at 1.05
        // s there is one.
        advanceTo(expectedAt[i] - 0.05);
        EXPECT_EQ(customers().size(), static_cast<size_t>(i));
        advanceTo(expectedAt[i] + 0.05);
        EXPECT_EQ(customers().size(), static_cast<size_t>(i + 1));
    }
    EXPECT_FALSE(spawner->isInvoking("SpawnCustomer"));
    advanceTo(8.0);
    EXPECT_EQ(customers().size(), 3u) << "no fourth customer from the spawner on its own";
    EXPECT_EQ(countLines(), (std::vector<std::string>{"3tableCount", "2count", "1count", "0count"}));
    EXPECT_EQ(spawner->tablesCount, 0);
    // Each customer appeared at the spawn point (no agent here, so it stays) and claimed its own table.
    for (Customer* c : customers()) {
        EXPECT_NEAR(glm::distance(c->object().position(), kSpawnPoint), 0.f, 1e-4f);
        EXPECT_NEAR(c->object().eulerAngles().y, 90.f, 1e-3f);
        EXPECT_EQ(c->exitTransform.get(), spawner->exitTransform.get());
        EXPECT_EQ(c->_CustomerSpawner.get(), spawner);
        EXPECT_EQ(c->object().parent(), spawner->object().parent());
    }
    for (Table* t : active) EXPECT_TRUE(t->isFull);
    // Three pairwise checks, because isFull on all the tables does not show that each customer
    // holds a different one.
    EXPECT_NE(customers()[0]->table.get(), customers()[1]->table.get());
    EXPECT_NE(customers()[1]->table.get(), customers()[2]->table.get());
    EXPECT_NE(customers()[0]->table.get(), customers()[2]->table.get());
}

TEST_F(SpawnerTest, AnExitDuringTheWaveIsReplacedAtOnceAndEndsTheWaveOneCallEarlier) {
    build({});
    advanceTo(1.05);
    ASSERT_EQ(customers().size(), 1u);
    // A Ref turns false once its customer is destroyed, where a plain pointer would dangle.
    Ref<Customer> first(customers()[0]);
    Table* firstTable = first->table.get();
    ASSERT_NE(firstTable, nullptr);
    advanceTo(1.5);
    walkIntoExit(*first);
    EXPECT_FALSE(first) << "the customer at the exit is destroyed";
    // Still before the wave's second call at 2 s, so the replacement can only have come from the
    // exit.
    EXPECT_LT(tw.world().time().time, 2.0);
    ASSERT_EQ(customers().size(), 1u) << "its replacement came at once";
    EXPECT_NEAR(glm::distance(customers()[0]->object().position(), kSpawnPoint), 0.f, 1e-4f);
    // The replacement uses up a count of its own: 3 to 2 at 1 s, then 2 to 1 at the exit. The call
    // at 2 s reaches 0 and stops the wave, leaving two customers instead of three.
    EXPECT_EQ(countLines(), (std::vector<std::string>{"3tableCount", "2count", "1count"}));
    advanceTo(2.05);
    EXPECT_EQ(customers().size(), 2u);
    EXPECT_FALSE(spawner->isInvoking("SpawnCustomer")) << "the wave ended at its second call";
    advanceTo(6.0);
    EXPECT_EQ(customers().size(), 2u);
    EXPECT_EQ(countLines(), (std::vector<std::string>{"3tableCount", "2count", "1count", "0count"}));
    // The early leaver gave its table back as it went: the two customers hold two tables, and no
    // table is held by a customer that is gone.
    int full = 0;
    for (Table* t : active) full += t->isFull ? 1 : 0;
    EXPECT_EQ(full, 2);
    for (Customer* c : customers()) EXPECT_TRUE(c->table.get() && c->table->isFull);
}

TEST_F(SpawnerTest, ATableBoughtAfterTheWaveAddsExactlyOneCustomer) {
    build({.active = 2, .inactive = 1});
    advanceTo(4.0);
    ASSERT_EQ(customers().size(), 2u);
    Table& bought = *unbought[0];
    EXPECT_FALSE(bought.isFull);
    // What a completed table purchase does: show the table, then ask for a customer.
    bought.object().setActive(true);
    // The wave has already brought the count to 0, so this call takes it to -1. The count is not
    // clamped, and a negative value neither blocks the spawn nor starts another wave.
    spawner->SpawnCustomer();
    EXPECT_EQ(countLines().back(), "-1count");
    tw.step();  // the new customer starts and claims the only free table
    EXPECT_EQ(customers().size(), 3u);
    EXPECT_TRUE(bought.isFull);
    advanceTo(8.0);
    EXPECT_EQ(customers().size(), 3u);
    EXPECT_EQ(countLines(), (std::vector<std::string>{"2tableCount", "1count", "0count", "-1count"}));
}

// One layout and the number of tables the spawner should count in it.
struct CountCase {
    TableLayout layout;
    int expected;
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// CountCase; it makes a failing case readable.
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.layout.active << " active, " << c.layout.inactive << " unbought, " << c.layout.lockedArea
        << " in a locked area, " << c.layout.otherArea << " elsewhere";
}

class SpawnerCountTest : public SpawnerTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SpawnerCountTest, OnlyActiveTablesInTheSpawnersAreaAreCounted) {
    const CountCase& c = GetParam();
    build(c.layout);
    EXPECT_EQ(countLines(), std::vector<std::string>{std::to_string(c.expected) + "tableCount"});
    // One customer comes per second, so the wave needs as many seconds as there are tables. The 2
    // s on top would reveal a customer too many: with 3 tables the check is made at 5 s.
    advanceTo(c.expected + 2.0);
    EXPECT_EQ(customers().size(), static_cast<size_t>(c.expected));
    EXPECT_FALSE(spawner->isInvoking("SpawnCustomer"));
}

// The last layout has one table of each sort, four in all, of which one counts.
INSTANTIATE_TEST_SUITE_P(Layouts, SpawnerCountTest,
                         ::testing::Values(CountCase{{.active = 3}, 3}, CountCase{{.active = 2, .inactive = 2}, 2},
                                           CountCase{{.active = 1, .lockedArea = 2}, 1},
                                           CountCase{{.active = 2, .otherArea = 3}, 2},
                                           CountCase{{.active = 1, .inactive = 1, .lockedArea = 1, .otherArea = 1}, 1}));

TEST_F(SpawnerTest, WithNoActiveTableNobodyComesUntilATableIsBought) {
    build({.active = 0, .inactive = 1});
    EXPECT_EQ(countLines(), std::vector<std::string>{"0tableCount"});
    // A wave that stopped only on reaching 0 after a decrement would go from 0 to -1 and run on
    // forever.
    EXPECT_FALSE(spawner->isInvoking("SpawnCustomer")) << "no endless wave";
    advanceTo(5.0);
    EXPECT_TRUE(customers().empty());
    EXPECT_EQ(spawner->tablesCount, 0);
    unbought[0]->object().setActive(true);
    spawner->SpawnCustomer();
    tw.step();
    ASSERT_EQ(customers().size(), 1u);
    EXPECT_EQ(customers()[0]->table.get(), unbought[0]);
    advanceTo(8.0);
    EXPECT_EQ(customers().size(), 1u);
    EXPECT_EQ(countLines(), (std::vector<std::string>{"0tableCount", "-1count"}));
}

TEST_F(SpawnerTest, ACustomerFindingNoFreeTableWaitsAtTheSpawnPointAndRetriesEverySecond) {
    build({.active = 1});
    // The only table is held by somebody else (as after an early leaver) when the wave's customer comes.
    active[0]->isFull = true;
    // The flag was set before the first spawn at 1 s, so the customer meets a full table on its
    // very first look.
    advanceTo(1.1);
    ASSERT_EQ(customers().size(), 1u);
    Customer& waiting = *customers()[0];
    EXPECT_EQ(waiting.table.get(), nullptr);
    EXPECT_TRUE(waiting.isInvoking("FindFreeTable"));
    advanceTo(4.3);  // several retries, the game carries on
    EXPECT_EQ(waiting.table.get(), nullptr);
    EXPECT_NEAR(glm::distance(waiting.object().position(), kSpawnPoint), 0.f, 1e-4f);
    active[0]->isFull = false;
    // Time is measured from the moment the table is freed. The 2 s limit in the loop makes a
    // customer that never retries fail the checks below instead of hanging the test.
    const double freedAt = tw.world().time().time;
    while (!waiting.table && tw.world().time().time < freedAt + 2.0) tw.step();
    EXPECT_EQ(waiting.table.get(), active[0]);
    EXPECT_TRUE(active[0]->isFull);
    // The table may be freed just after a retry, so the wait can last a full second; 1e-6 absorbs
    // rounding in the summed frame times.
    EXPECT_LE(tw.world().time().time - freedAt, 1.0 + 1e-6) << "found at the next retry";
    EXPECT_FALSE(waiting.isInvoking("FindFreeTable"));
}

TEST_F(SpawnerTest, AWaitingCustomerAlsoFindsATableBoughtWhileItWaits) {
    build({.active = 1, .inactive = 1});
    active[0]->isFull = true;
    advanceTo(1.1);
    ASSERT_EQ(customers().size(), 1u);
    Customer& waiting = *customers()[0];
    ASSERT_EQ(waiting.table.get(), nullptr);
    unbought[0]->object().setActive(true);  // bought, without the purchase's own customer
    // From 1.1 s to 2.2 s is longer than the one-second retry interval, so at least one retry
    // falls after the purchase. The first table stays full throughout, leaving one possible
    // answer.
    advanceTo(2.2);
    EXPECT_EQ(waiting.table.get(), unbought[0]) << "each retry looks at the tables as they are now";
    EXPECT_TRUE(unbought[0]->isFull);
    EXPECT_FALSE(waiting.isInvoking("FindFreeTable"));
}

TEST_F(SpawnerTest, TheFreeTableDrawOnlyReturnsFreeTablesAndNullWhenAllAreFull) {
    build({.active = 3});
    // The wave is over by now, so no new customer changes the flags that are set by hand below.
    advanceTo(3.5);
    Customer& c = *customers()[0];
    for (Table* t : active) t->isFull = false;
    active[1]->isFull = true;
    int drawn[3] = {0, 0, 0};
    // An even draw gives each of the two free tables about 100 of the 200, so a bound of 50 leaves
    // wide room for chance. The flags are not reset between draws: CheckTableAvalable must only
    // pick a table, since claiming it would leave none by the third draw.
    for (int i = 0; i < 200; ++i) {
        Table* t = c.CheckTableAvalable();
        ASSERT_NE(t, nullptr);
        for (int k = 0; k < 3; ++k)
            if (t == active[k]) ++drawn[k];
    }
    EXPECT_EQ(drawn[1], 0);
    EXPECT_GT(drawn[0], 50);
    EXPECT_GT(drawn[2], 50);
    for (Table* t : active) t->isFull = true;
    EXPECT_EQ(c.CheckTableAvalable(), nullptr);
    // An empty list must give null as well, not an attempt to draw from nothing.
    c.tables.clear();
    EXPECT_EQ(c.CheckTableAvalable(), nullptr);
}

// ---- dishes arriving at a table ----

class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        tw.load([this](World& w) {
            w.createObject("Events").addComponent<GameEvents>();
            listener = &w.createObject("Listener").addComponent<DeliveryListener>();
            SceneObject& area = w.createObject("Area");
            table = &test::addTable(w, area, "Table", {0.f, 0.f, 0.f});
        });
        // Starts the listener, which subscribes to the hub created above; a dish landing before
        // this would go uncounted.
        tw.step();
    }
    /// An object with a small trigger box, away from the table.
    SceneObject& dish(const std::string& tag) {
        SceneObject& o = tw.world().createObject("Dish");
        o.setTag(tag);
        o.setPosition({0.f, 0.9f, -6.f});
        auto& box = o.addComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {0.4f, 0.3f, 0.4f};
        // Lets physics see the box outside the table first, so that the later move counts as an
        // entry.
        tw.step(3);
        return o;
    }
    void land(SceneObject& o) {
        o.setPosition(table->tableTopTramsform->position());
        tw.step(3);
    }

    test::TestWorld tw;
    PhysicsSystem physics{tw.world()};
    Table* table = nullptr;
    DeliveryListener* listener = nullptr;
};

TEST_F(TableTest, OnlyObjectsTaggedFoodMarkTheTableDeliveredAndRaiseTheEvent) {
    for (const char* tag : {"Untagged", "Player", "Money", "Table"}) {
        SCOPED_TRACE(tag);
        // The rejected objects stay in the volume, so the single event after the loop also shows
        // that a real dish does not set them off.
        land(dish(tag));
        EXPECT_FALSE(table->isFoodDelivered);
        EXPECT_EQ(listener->heard, 0);
    }
    // The table is free (nobody claimed it): any dish still counts.
    ASSERT_FALSE(table->isFull);
    land(dish("Food"));
    EXPECT_TRUE(table->isFoodDelivered);
    EXPECT_EQ(listener->heard, 1);
    // A delivery leaves the order name alone; nobody has ordered at this table.
    EXPECT_EQ(table->orderedFoodName, "None");
}

TEST_F(TableTest, EveryFurtherDishRaisesTheEventAgainButStayingDoesNot) {
    SceneObject& first = dish("Food");
    land(first);
    EXPECT_EQ(listener->heard, 1);
    tw.advance(1.0);  // resting in the volume is no new arrival
    EXPECT_EQ(listener->heard, 1);
    // The flag is already true from the first dish, and that must not hold back the second event.
    land(dish("Food"));
    EXPECT_EQ(listener->heard, 2);
    EXPECT_TRUE(table->isFoodDelivered);
}

TEST_F(TableTest, ADishWithoutAnEventHubStillMarksTheTable) {
    tw.world().destroy(*tw.world().findObject("Events"));
    // destroy() is given a step to take effect, and the assertion below confirms that the hub is
    // gone before the dish lands.
    tw.step();
    ASSERT_FALSE(GameEvents::current);
    land(dish("Food"));
    EXPECT_TRUE(table->isFoodDelivered);
}

}  // namespace
}  // namespace sp
