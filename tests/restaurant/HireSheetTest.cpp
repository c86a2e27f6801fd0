// The hire sheet's line about the money still missing for the next waiter.
#include "restaurant/HireSheet.h"

#include <gtest/gtest.h>

#include <climits>

namespace sp {
namespace {

TEST(HireSheet, SaysHowMuchMoneyIsMissingAndNothingOnceItIsThere) {
    const struct {
        int price, held;
        const char* text;
    } cases[] = {
        {50, 20, "need $30 more"},
        {50, 0, "need $50 more"},
        {50, 49, "need $1 more"},
        {50, 50, ""},
        {100, 250, ""},
        {150, -10, "need $160 more"},                      // a negative total (never written by the game)
        {INT_MAX, INT_MIN, "need $4294967295 more"},      // no overflow at the ends of the range
    };
    for (const auto& c : cases) EXPECT_EQ(HireSheet::shortfallText(c.price, c.held), c.text) << c.price << " " << c.held;
}

}  // namespace
}  // namespace sp
