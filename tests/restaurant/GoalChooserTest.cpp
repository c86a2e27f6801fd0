// The choice of the cook's next goal, for the states of a small serving floor: what wins over
// what, which of several of a kind, and the guide showing the same choice.
#include "restaurant/GoalChooser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/NextGoalGuide.h"
#include "restaurant/WaiterSpawner.h"
#include "support/TestWorld.h"
#include "tests/restaurant/ServingScene.h"

namespace sp {
namespace {

using test::ServingScene;

// The Floor constructor also uses this position to tell the two tables apart by exact comparison,
// so it must differ from the place where ServingScene puts its own table.
const glm::vec3 kSecondTable{-6.f, 0.f, -5.f};
const glm::vec3 kPadAt{6.f, 0.f, -3.f};
const glm::vec3 kCheapPadAt{-6.f, 0.f, 2.f};
const glm::vec3 kStationAt{7.f, 0.f, 4.f};
// The gaps between these distances matter more than the distances: 3.5 - 2 = 1.5 m and 7 - 2 = 5 m
// are the two leads tried against a current bill in the second test.
const glm::vec3 kBillNear{6.f, 0.f, 0.f};   // 2 m from the cook at ServingScene::aside()
const glm::vec3 kBillFar{4.5f, 0.f, 0.f};   // 3.5 m
const glm::vec3 kBillFarther{1.f, 0.f, 0.f};  // 7 m

/// The serving floor with a second table, two buy points (40 and 25), a waiter station (hire
/// for 50) and a guide; the cook stands aside.
struct Floor {
    // Owns the world that the raw pointers below point into, so they are good for as long as this
    // Floor lives.
    test::TestWorld tw;
    Table* tables[2] = {};
    BuyPoint* pad = nullptr;
    BuyPoint* cheapPad = nullptr;
    WaiterSpawner* station = nullptr;
    NextGoalGuide* guide = nullptr;

    // The order counts: the scene is built, one step starts it, the tables and the guide's player
    // are looked up in the running world, and last the pads and the station are switched off for
    // the cases to switch on again.
    Floor() {
        tw.load([this](World& w) {
            ServingScene::build(w);
            ServingScene::table(w, "Table 2", kSecondTable);
            pad = &buyPoint(w, "Pad", kPadAt, 40, 1);
            cheapPad = &buyPoint(w, "Cheap Pad", kCheapPadAt, 25, 2);
            SceneObject& s = w.createObject("WaiterStation");
            s.setPosition(kStationAt);
            station = &s.addComponent<WaiterSpawner>();
            station->srNo = 9;
            station->buyAmount = 50;
            guide = &w.createObject("Guide").addComponent<NextGoalGuide>();
        });
        tw.step();  // starts: the counters get their dishes
        World& w = tw.world();
        guide->player = Ref<PlayerManager>(w.findFirst<PlayerManager>());
        w.setVisualsWanted(false);  // the guide chooses only when a case asks it to
        const std::vector<Table*> all = w.findAll<Table>();
        // The conditional picks the slot to assign to. The table standing exactly at kSecondTable
        // goes to slot 1 and any other to slot 0, so the indices do not depend on the order in
        // which findAll returns them.
        for (Table* t : all) (t->object().position() == kSecondTable ? tables[1] : tables[0]) = t;
        // Only the goals a case sets up are on offer.
        pad->object().setActive(false);
        cheapPad->object().setActive(false);
        station->object().setActive(false);
    }
    static BuyPoint& buyPoint(World& w, const std::string& name, glm::vec3 at, int price, int srNo) {
        SceneObject& o = w.createObject(name);
        o.setPosition(at);
        auto& bp = o.addComponent<BuyPoint>();
        bp.srNo = srNo;
        bp.purchaseAmount = price;
        return bp;
    }

    World& world() { return tw.world(); }
    PlayerManager& cook() { return *world().findFirst<PlayerManager>(); }
    GameManager& money() { return *world().findFirst<GameManager>(); }
    /// A guest seated at table i waiting for dish.
    void seat(int i, const std::string& dish) {
        tables[i]->isFull = true;
        tables[i]->isCustomerSit = true;
        tables[i]->isFoodDelivered = false;
        tables[i]->orderedFoodName = dish;
    }
    /// The dish of that name on its counter.
    Food* counterDish(const std::string& name) {
        for (Food* f : world().findAll<Food>())
            if (f->foodName == name && f->goToPlayerBack) return f;
        return nullptr;
    }
    /// The cook carries the dish of that name (taken off its counter).
    void carry(const std::string& name) {
        Food* f = counterDish(name);
        ASSERT_NE(f, nullptr) << name;
        f->goToPlayerBack = false;
        cook().collectedFood.emplace_back(f);
    }
    // The tag, the trigger collider and the position make up the bill, and billAt later finds it
    // by the tag, a collider and the position. The step of zero length lets the object become
    // active without game time passing.
    SceneObject& bill(glm::vec3 at) {
        SceneObject& o = world().createObject("Bill");
        o.setTag("Money");
        o.setPosition(at);
        auto& box = o.addComponent<BoxCollider>();
        box.isTrigger = true;
        world().step(0.f);  // the new object is switched on as a frame begins
        return o;
    }
    // Exact comparison of floats works here because bills are placed with the same constants that
    // are searched for.
    SceneObject* billAt(glm::vec3 at) {
        for (BoxCollider* b : world().findAll<BoxCollider>())
            if (b->object().compareTag("Money") && b->object().position() == at) return &b->object();
        return nullptr;
    }
};

// Each case gets a Floor of its own. The place is a function because a dish's or table's position
// is known only once that Floor exists; for None it is empty and must not be called.
struct Case {
    const char* what;
    std::function<void(Floor&)> setUp;
    GoalKind kind;
    std::function<glm::vec3(Floor&)> place;  ///< the goal's place (unchecked for None)
};

glm::vec3 tableAt(Floor& f, int i) { return f.tables[i]->object().position(); }
// Height is dropped because the test compares x and z alone. The dish must still be on its counter
// when this runs, as the result of counterDish is used without a check.
glm::vec3 dishAt(Floor& f, const char* name) {
    const glm::vec3 p = f.counterDish(name)->object().position();
    return {p.x, 0.f, p.z};
}

TEST(GoalChooser, ChoosesTheNextGoalForEachStateOfTheFloor) {
    const Case cases[] = {
        {"an empty room: nothing to do", [](Floor&) {}, GoalKind::None, nullptr},
        {"a guest ordered: the dish on its counter", [](Floor& f) { f.seat(0, "Pizza"); }, GoalKind::Fetch,
         [](Floor& f) { return dishAt(f, "Pizza"); }},
        {"the ordered dish is carried: the guest's table",
         [](Floor& f) {
             f.seat(0, "Pizza");
             f.carry("Pizza");
         },
         GoalKind::Serve, [](Floor& f) { return tableAt(f, 0); }},
        {"carried and another guest waits for another dish: serve first",
         [](Floor& f) {
             f.seat(0, "Pizza");
             f.seat(1, "Soda");
             f.carry("Pizza");
         },
         GoalKind::Serve, [](Floor& f) { return tableAt(f, 0); }},
        {"a carried dish nobody ordered: fetch the ordered one",
         [](Floor& f) {
             f.seat(1, "Soda");
             f.carry("Burger");
         },
         GoalKind::Fetch, [](Floor& f) { return dishAt(f, "Soda"); }},
        {"the cook's hands are full: nothing to fetch",
         [](Floor& f) {
             f.seat(1, "Soda");
             // One Burger fills a limit of 1. The case above has the same guest and the same
             // Burger with the limit untouched and expects Fetch, so the limit alone makes the
             // difference.
             f.cook().maxCarried = 1;
             f.carry("Burger");
         },
         GoalKind::None, nullptr},
        {"a bill lies on the floor: the bill", [](Floor& f) { f.bill(kBillFar); }, GoalKind::Collect,
         [](Floor&) { return kBillFar; }},
        {"a bill while carrying an ordered dish: the bill first",
         [](Floor& f) {
             f.seat(0, "Pizza");
             f.carry("Pizza");
             f.bill(kBillFar);
         },
         GoalKind::Collect, [](Floor&) { return kBillFar; }},
        {"two bills: the nearer",
         [](Floor& f) {
             // The farther bill is created first, so simply taking the earliest one would not
             // pass.
             f.bill(kBillFar);
             f.bill(kBillNear);
         },
         GoalKind::Collect, [](Floor&) { return kBillNear; }},
        {"money for a buy point: the buy point, before bills and orders",
         [](Floor& f) {
             f.seat(0, "Pizza");
             f.bill(kBillNear);
             f.pad->object().setActive(true);
             // Exactly the price: 40 held against 40 asked is enough, while the next case holds 39
             // and falls back to the bill.
             f.money().collectedMoney = 40;
         },
         GoalKind::Buy, [](Floor&) { return kPadAt; }},
        {"money short of the buy point: the bill",
         [](Floor& f) {
             f.bill(kBillNear);
             f.pad->object().setActive(true);
             f.money().collectedMoney = 39;
         },
         GoalKind::Collect, [](Floor&) { return kBillNear; }},
        {"two buy points paid for: the cheaper",
         [](Floor& f) {
             f.pad->object().setActive(true);
             f.cheapPad->object().setActive(true);
             // 100 pays for either pad, so price decides: 25 beats 40, although the cheap pad is
             // about 14 m from the cook and the other about 3.6 m.
             f.money().collectedMoney = 100;
         },
         GoalKind::Buy, [](Floor&) { return kCheapPadAt; }},
        {"money for a waiter, fewer waiters than tables: hire",
         [](Floor& f) {
             f.station->object().setActive(true);
             f.money().collectedMoney = 50;
         },
         GoalKind::Hire, [](Floor&) { return kStationAt; }},
        {"a buy point cheaper than the waiter: the buy point",
         [](Floor& f) {
             f.station->object().setActive(true);
             f.pad->object().setActive(true);
             // 60 covers the pad at 40 or the waiter at 50 but not both, and the lower price wins.
             f.money().collectedMoney = 60;
         },
         GoalKind::Buy, [](Floor&) { return kPadAt; }},
        {"as many waiters as tables: no hire",
         [](Floor& f) {
             f.station->object().setActive(true);
             // Two waiters for two tables. With 500 in hand, ten times the hiring price, lack of
             // money cannot be the reason for None.
             f.station->waitersCount = 2;
             f.money().collectedMoney = 500;
         },
         GoalKind::None, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Floor f;
        c.setUp(f);
        // The empty NextGoal means no goal is being worked on, so the choice rests on the state of
        // the floor alone.
        const NextGoal goal = GoalChooser{}.choose(f.world(), f.cook(), f.money(), NextGoal{});
        EXPECT_EQ(goal.kind, c.kind);
        if (c.kind != GoalKind::None) {
            EXPECT_NE(goal.object.get(), nullptr);
            const glm::vec3 place = c.place(f);
            EXPECT_NEAR(goal.place.x, place.x, 1e-4f);
            EXPECT_NEAR(goal.place.z, place.z, 1e-4f);
        }
        // The guide shows the same goal.
        f.guide->chooseNow();
        EXPECT_EQ(f.guide->next().kind, goal.kind);
        EXPECT_EQ(f.guide->next().object.get(), goal.object.get());
        EXPECT_EQ(f.guide->current().goal, guideGoalOf(goal.kind));
        EXPECT_EQ(f.guide->current().at, goal.place);
    }
}

// What the goal being worked on changes: a bill about as near as the current one does not take
// over, a pad being paid is kept, and what the caller leaves alone is passed over.
TEST(GoalChooser, KeepsTheCurrentGoalAndPassesOverWhatIsLeftAlone) {
    GoalChooser chooser;
    {
        SCOPED_TRACE("the current bill is 1.5 m farther than another: kept");
        Floor f;
        f.bill(kBillNear);
        SceneObject& far = f.bill(kBillFar);
        // The nearer bill leads by 3.5 - 2 = 1.5 m, which is not enough to take over. The result
        // is compared by object, as both bills give the same kind of goal.
        NextGoal current{GoalKind::Collect, kBillFar, kBillFar, 0.3f, far.ref(), {}};
        EXPECT_EQ(chooser.choose(f.world(), f.cook(), f.money(), current).object.get(), &far);
    }
    {
        SCOPED_TRACE("the current bill is 5 m farther than another: the nearer one");
        Floor f;
        f.bill(kBillNear);
        SceneObject& farther = f.bill(kBillFarther);
        // Here the lead is 7 - 2 = 5 m and the goal changes, so the switching margin lies
        // somewhere between 1.5 m and 5 m.
        NextGoal current{GoalKind::Collect, kBillFarther, kBillFarther, 0.3f, farther.ref(), {}};
        EXPECT_EQ(chooser.choose(f.world(), f.cook(), f.money(), current).object.get(), f.billAt(kBillNear));
    }
    {
        SCOPED_TRACE("standing on the pad being paid: stays though a cheaper one is paid for");
        Floor f;
        f.pad->object().setActive(true);
        f.cheapPad->object().setActive(true);
        // 30 pays for the cheap pad at 25 but not for this one at 40, so a choice by price alone
        // would go to the cheap one. The cook, 0.2 m from the pad's centre, keeps it as the goal.
        f.money().collectedMoney = 30;
        f.cook().object().setPosition(kPadAt + glm::vec3(0.2f, 0.f, 0.f));
        NextGoal current{GoalKind::Buy, kPadAt, kPadAt, 0.3f, f.pad->object().ref(), {}};
        const NextGoal next = chooser.choose(f.world(), f.cook(), f.money(), current);
        EXPECT_EQ(next.kind, GoalKind::Buy);
        EXPECT_EQ(next.object.get(), &f.pad->object());
        SCOPED_TRACE("out of money: the cheaper pad is no goal either");
        // The cook's place and the current goal are unchanged, so the empty purse is what ends the
        // payment; it rules out the pad at 25 as well.
        f.money().collectedMoney = 0;
        EXPECT_EQ(chooser.choose(f.world(), f.cook(), f.money(), current).kind, GoalKind::None);
    }
    {
        SCOPED_TRACE("the nearer bill left alone: the other");
        Floor f;
        SceneObject& near = f.bill(kBillNear);
        SceneObject& far = f.bill(kBillFar);
        // The last argument lists the objects to pass over. No goal is current, so the nearer bill
        // would win if it were not listed.
        EXPECT_EQ(chooser.choose(f.world(), f.cook(), f.money(), NextGoal{}, {&near}).object.get(), &far);
        SCOPED_TRACE("both left alone: nothing");
        // With both bills listed, no guest waiting and the pads and station switched off, nothing
        // remains to choose.
        EXPECT_EQ(chooser.choose(f.world(), f.cook(), f.money(), NextGoal{}, {&near, &far}).kind, GoalKind::None);
    }
}

}  // namespace
}  // namespace sp
