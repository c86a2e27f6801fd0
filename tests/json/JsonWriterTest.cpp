/*
 * Checks the text JsonWriter builds from a sequence of calls, both for rounded numbers and for
 * nested values in compact and spaced form.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/json/JsonWriter.h"

namespace {

std::string oneNumber(double v, int decimals) {
    sp::JsonWriter w;
    w.value(v, decimals);
    return w.text();
}

TEST(JsonWriter, RoundedNumbersDropTrailingZeros) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Rounding comes before trimming: 2.499 at two decimals becomes 2.50 and then 2.5, while
    // -0.0001 rounds to zero and loses its sign.
    const Case cases[] = {
        {5.0, 3, "5"},          {0.25, 3, "0.25"},     {4.3912, 3, "4.391"}, {39.2834, 3, "39.283"},
        {-0.0001, 3, "0"},      {1800.0, 3, "1800"},   {15.75, 3, "15.75"},  {2.499, 2, "2.5"},
        {-1.5, 1, "-1.5"},      {0.0005, 3, "0.001"},  {123.45, 1, "123.5"}, {1e12 + 0.125, 3, "1000000000000.125"},
    };
    for (const Case& c : cases) EXPECT_EQ(oneNumber(c.value, c.decimals), c.text) << c.value;
}

TEST(JsonWriter, SpacedLinePutsASpaceAfterEverySeparator) {
    sp::JsonWriter w;
    w.beginObject();
    w.key("a");
    w.value(std::int64_t{1});
    w.key("big");
    // This value, 2^64 - 1, fits neither a signed 64-bit integer nor a double exactly.
    w.value(std::numeric_limits<std::uint64_t>::max());
    w.key("list");
    w.beginArray();
    w.value(true);
    w.null();
    w.value(std::string_view("x\"y"));
    w.endArray();
    w.key("empty");
    w.beginObject();
    w.endObject();
    w.endObject();
    EXPECT_EQ(w.spacedLine(), R"({"a": 1, "big": 18446744073709551615, "list": [true, null, "x\"y"], "empty": {}})");
    // Read after spacedLine, so the spaced form must leave the stored compact text unchanged.
    EXPECT_EQ(w.text(), R"({"a":1,"big":18446744073709551615,"list":[true,null,"x\"y"],"empty":{}})");
}

}  // namespace
