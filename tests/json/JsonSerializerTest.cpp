/*
 * Checks that records which list their members in visitFields turn into JSON text and back. Sample
 * holds a vector of Inner, so one record covers scalars, an optional, a list and nesting. The
 * defaulted equality operators let a round trip be compared as a whole.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/json/JsonError.h"
#include "engine/json/JsonSerializer.h"

namespace {

struct Inner {
    std::string label = "none";
    template <class Self, class Visit>
    static void visitFields(Self& self, Visit&& visit) {
        visit("label", self.label);
    }
    bool operator==(const Inner&) const = default;
};

struct Sample {
    int count = 0;
    double ratio = 0.0;
    bool on = false;
    std::optional<std::string> note;
    std::vector<Inner> inners;
    template <class Self, class Visit>
    static void visitFields(Self& self, Visit&& visit) {
        // The order of these calls sets the order of the keys in the text.
        visit("count", self.count);
        visit("ratio", self.ratio);
        visit("on", self.on);
        visit("note", self.note);
        visit("inners", self.inners);
    }
    bool operator==(const Sample&) const = default;
};

TEST(JsonSerializer, WritesFieldsInDeclarationOrder) {
    Sample s{-3, 0.5, true, std::nullopt, {{"a"}, {"b"}}};
    EXPECT_EQ(sp::toJson(s), R"({"count":-3,"ratio":0.5,"on":true,"note":null,"inners":[{"label":"a"},{"label":"b"}]})");
}

TEST(JsonSerializer, RoundTripsARecord) {
    // 2147483647 is the largest 32-bit int, -1.25 is exact in binary, and the quote in the note
    // has to be escaped.
    const Sample s{2147483647, -1.25, true, "ü\"x", {{"a"}}};
    EXPECT_EQ(sp::fromJson<Sample>(sp::toJson(s)), s);
    EXPECT_EQ(sp::fromJson<Sample>(sp::toJson(s, true)), s);
}

TEST(JsonSerializer, PrettyOutputIsIndented) {
    EXPECT_EQ(sp::toJson(Inner{"x"}, true), "{\n    \"label\": \"x\"\n}");
}

TEST(JsonSerializer, MissingAndWrongKindMembersKeepDefaults) {
    // Only the numeric string converts, giving 12; the other mismatches and the absent note leave
    // the defaults.
    const Sample s = sp::fromJson<Sample>(R"({"count":"12","ratio":"x","on":1,"inners":{"a":1}})");
    EXPECT_EQ(s.count, 12);
    EXPECT_EQ(s.ratio, 0.0);
    EXPECT_FALSE(s.on);
    EXPECT_FALSE(s.note.has_value());
    EXPECT_TRUE(s.inners.empty());
    EXPECT_EQ(sp::fromJson<Inner>("[]").label, "none");
}

TEST(JsonSerializer, MalformedTextThrows) { EXPECT_THROW(sp::fromJson<Sample>("{\"count\":"), sp::JsonError); }

}  // namespace
