// The guide's choice of the next goal, for the states a new player meets on the way round the
// loop counter -> table -> cash -> buy point.
#include "restaurant/NextGoalGuide.h"

#include <gtest/gtest.h>

namespace sp {
namespace {

// Four different positions, so a choice that pairs the right goal with another goal's place fails.
const glm::vec3 kCounter{1.f, 0.f, 4.7f};
const glm::vec3 kTable{-4.f, 0.f, 0.5f};
const glm::vec3 kCash{0.5f, 0.f, 1.5f};
const glm::vec3 kPad{-4.f, 0.f, -3.5f};

struct Case {
    const char* what;
    bool order, carries, cash, affordable;
    GuideGoal goal;
    glm::vec3 at;
};

// The rows fix one order of priority: table, cash, buy point, counter, then none. With cash lying
// and an order waiting, for example, the cash wins; add a carried dish and the table wins over
// both. A new goal needs rows against each neighbour in that order.
TEST(NextGoalGuide, ChoosesTheNextGoalForEachStateOfTheScene) {
    const Case cases[] = {
        {"an empty room: nothing to point at", false, false, false, false, GuideGoal::None, {}},
        {"a guest ordered: its dish's counter", true, false, false, false, GuideGoal::Counter, kCounter},
        {"the dish is carried: the guest's table", false, true, false, false, GuideGoal::Table, kTable},
        {"carried while another order waits: the table first", true, true, false, false, GuideGoal::Table, kTable},
        {"the guest left cash: the cash", false, false, true, false, GuideGoal::Cash, kCash},
        {"cash and a new order: the cash first", true, false, true, false, GuideGoal::Cash, kCash},
        {"cash while carrying an ordered dish: serve first", false, true, true, false, GuideGoal::Table, kTable},
        {"enough money for a buy point: the buy point", false, false, false, true, GuideGoal::BuyPoint, kPad},
        {"affordable and an order waiting: buy first", true, false, false, true, GuideGoal::BuyPoint, kPad},
        {"affordable and cash lying: collect first", false, false, true, true, GuideGoal::Cash, kCash},
        {"everything at once: serve", true, true, true, true, GuideGoal::Table, kTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuideState s;
        s.orderWaiting = c.order;
        // Every position is filled in even when its flag is false, so the choice has to follow the
        // flags and cannot lean on a position being unset.
        s.counterAt = kCounter;
        s.carriesOrderedDish = c.carries;
        s.tableAt = kTable;
        s.cashLying = c.cash;
        s.cashAt = kCash;
        s.buyAffordable = c.affordable;
        s.buyAt = kPad;
        const GuideChoice choice = chooseGuideGoal(s);
        EXPECT_EQ(choice.goal, c.goal);
        // With no goal there is no place to point at, so the position is left unchecked.
        if (c.goal != GuideGoal::None) {
            EXPECT_EQ(choice.at, c.at);
        }
    }
}

}  // namespace
}  // namespace sp
