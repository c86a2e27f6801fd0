/*
 * Pins down how JsonNode reads a document: lenient about content, strict about syntax. Any
 * well-formed value can be asked for a text, an integer or its children, and an unsuitable one
 * gives an absent text, 0 or no children instead of an error. Text that is not valid JSON throws
 * JsonError from parse. A table of cases covers the conversions, and the single tests cover member
 * order, node lifetime and the nesting limit.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "engine/json/JsonError.h"
#include "engine/json/JsonNode.h"

namespace {

using sp::JsonNode;

// One reading of member "v" of a document (or of the document itself when key is empty).
struct ReadCase {
    const char* document;
    const char* key;
    // True for a missing member as well as for an explicit null; isMissing() is what tells them
    // apart.
    bool isNull;
    // No value for null or missing. Strings keep their exact characters, while numbers are written
    // out from the parsed value, so 1e300 reads as "1e+300".
    std::optional<std::string> text;
    // Fractions are cut toward zero and results are clamped to the int range, so -1.9 gives -1 and
    // 2147483648 gives INT_MAX. Booleans, arrays, objects and non-numeric texts give 0.
    int integer;
    size_t children;
};

class JsonReadingRules : public ::testing::TestWithParam<ReadCase> {};

TEST_P(JsonReadingRules, ReadsAsTheRulesSay) {
    const ReadCase& c = GetParam();
    const JsonNode root = JsonNode::parse(c.document);
    // An empty key means the document itself, which lets the table test a bare null or "12" at the
    // top level.
    const JsonNode node = std::string(c.key).empty() ? root : root[c.key];
    EXPECT_EQ(node.isNull(), c.isNull);
    EXPECT_EQ(node.asText(), c.text);
    EXPECT_EQ(node.asInt(), c.integer);
    EXPECT_EQ(node.children().size(), c.children);
}

const std::nullopt_t absent = std::nullopt;

// A numeric string counts only if the whole of it is a number, apart from surrounding spaces: " +7
// " gives 7, but "12abc" gives 0 and not 12. Words such as "inf" and hexadecimal forms give 0 too.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReadingRules,
    ::testing::Values(
        // missing versus null
        ReadCase{R"({})", "v", true, absent, 0, 0},
        ReadCase{R"({"v":null})", "v", true, absent, 0, 0},
        ReadCase{R"([1,2])", "v", true, absent, 0, 0},    // indexing an array
        ReadCase{R"(5)", "v", true, absent, 0, 0},        // indexing a number
        ReadCase{R"("text")", "v", true, absent, 0, 0},   // indexing a text
        // numbers: truncation toward zero, saturation
        ReadCase{R"({"v":45})", "v", false, "45", 45, 0},
        ReadCase{R"({"v":1.9})", "v", false, "1.9", 1, 0},
        ReadCase{R"({"v":-1.9})", "v", false, "-1.9", -1, 0},
        ReadCase{R"({"v":2147483647})", "v", false, "2147483647", INT_MAX, 0},
        ReadCase{R"({"v":2147483648})", "v", false, "2147483648", INT_MAX, 0},
        ReadCase{R"({"v":-2147483648})", "v", false, "-2147483648", INT_MIN, 0},
        ReadCase{R"({"v":-2147483649})", "v", false, "-2147483649", INT_MIN, 0},
        ReadCase{R"({"v":18446744073709551615})", "v", false, "18446744073709551615", INT_MAX, 0},
        ReadCase{R"({"v":1e300})", "v", false, "1e+300", INT_MAX, 0},
        ReadCase{R"({"v":-1e300})", "v", false, "-1e+300", INT_MIN, 0},
        ReadCase{R"({"v":2147483647.9})", "v", false, "2147483647.9", INT_MAX, 0},
        // beyond a double: read as the largest double of its sign
        ReadCase{R"({"v":1e400})", "v", false, "1.7976931348623157e+308", INT_MAX, 0},
        ReadCase{R"({"v":-12E+999,"w":"1e400"})", "v", false, "-1.7976931348623157e+308", INT_MIN, 0},
        ReadCase{R"({"v":1e-400})", "v", false, "0.0", 0, 0},
        // numeric strings
        ReadCase{R"({"v":"45"})", "v", false, "45", 45, 0},
        ReadCase{R"({"v":"-1.9"})", "v", false, "-1.9", -1, 0},
        ReadCase{R"({"v":" +7 "})", "v", false, " +7 ", 7, 0},
        ReadCase{R"({"v":"1e3"})", "v", false, "1e3", 1000, 0},
        ReadCase{R"({"v":"99999999999"})", "v", false, "99999999999", INT_MAX, 0},
        ReadCase{R"({"v":"1e99999"})", "v", false, "1e99999", INT_MAX, 0},
        ReadCase{R"({"v":"-1e99999"})", "v", false, "-1e99999", INT_MIN, 0},
        ReadCase{R"({"v":"1e-99999"})", "v", false, "1e-99999", 0, 0},
        ReadCase{R"({"v":"abc"})", "v", false, "abc", 0, 0},
        ReadCase{R"({"v":"12abc"})", "v", false, "12abc", 0, 0},
        ReadCase{R"({"v":"inf"})", "v", false, "inf", 0, 0},
        ReadCase{R"({"v":"nan"})", "v", false, "nan", 0, 0},
        ReadCase{R"({"v":"0x10"})", "v", false, "0x10", 0, 0},
        ReadCase{R"({"v":""})", "v", false, "", 0, 0},
        ReadCase{R"({"v":"-"})", "v", false, "-", 0, 0},
        ReadCase{R"({"v":"1e"})", "v", false, "1e", 0, 0},
        // other kinds
        ReadCase{R"({"v":true})", "v", false, "true", 0, 0},
        ReadCase{R"({"v":false})", "v", false, "false", 0, 0},
        ReadCase{R"({"v":[1,"a",null]})", "v", false, R"([1,"a",null])", 0, 3},
        ReadCase{R"({"v":{"b":1,"a":2}})", "v", false, R"({"b":1,"a":2})", 0, 2},
        ReadCase{R"({"v":{}})", "v", false, "{}", 0, 0},
        ReadCase{R"({"v":"é"})", "v", false, "é", 0, 0},
        ReadCase{R"(null)", "", true, absent, 0, 0},
        ReadCase{R"("12")", "", false, "12", 12, 0}));

TEST(JsonNode, ObjectChildrenComeInDocumentOrder) {
    const JsonNode root = JsonNode::parse(R"({"z":1,"a":2,"m":3})");
    std::vector<int> values;
    for (const JsonNode& child : root.children()) values.push_back(child.asInt());
    // Sorting by key would give 2, 3, 1, so this order can only come from the document.
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
}

TEST(JsonNode, RepeatedKeyKeepsFirstPositionAndLastValue) {
    const JsonNode root = JsonNode::parse(R"({"a":1,"b":2,"a":3})");
    EXPECT_EQ(root["a"].asInt(), 3);
    std::vector<std::string> order;
    for (const auto& [key, value] : root.members()) order.push_back(key + "=" + *value.asText());
    // The repeated "a" overwrites the value 1 in place, so it stays ahead of "b" and adds no
    // second member.
    EXPECT_EQ(order, (std::vector<std::string>{"a=3", "b=2"}));
}

TEST(JsonNode, WideObjectsKeepEveryMemberInOrder) {
    std::string text = "{";
    // Builds {"k0":0,"k1":1,...}, with a comma before each member except the first, so a member's
    // value equals its position.
    for (int i = 0; i < 20000; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    text += "}";
    const JsonNode root = JsonNode::parse(text);
    const std::vector<JsonNode> children = root.children();
    // A fatal check, since the next line indexes into the vector and must not run on a short one.
    ASSERT_EQ(children.size(), 20000u);
    EXPECT_EQ(children[12345].asInt(), 12345);
    EXPECT_EQ(root["k19999"].asInt(), 19999);
}

TEST(JsonNode, NodeKeepsItsDocumentAlive) {
    JsonNode inner;
    {
        const JsonNode root = JsonNode::parse(R"({"a":{"b":"kept"}})");
        // The node outlives root, so it has to share ownership of the parsed document and not
        // merely point into it.
        inner = root["a"]["b"];
    }
    EXPECT_EQ(inner.asText(), "kept");
}

TEST(JsonNode, MissingNodeIndexesAndIteratesAsMissing) {
    const JsonNode root = JsonNode::parse("{}");
    // Indexing a missing node gives another missing node, so a chain of lookups needs no check at
    // each step.
    EXPECT_TRUE(root["a"]["b"]["c"].isMissing());
    EXPECT_TRUE(JsonNode().children().empty());
    EXPECT_EQ(JsonNode().dump(), "null");
}

class MalformedJson : public ::testing::TestWithParam<std::string> {};

TEST_P(MalformedJson, IsReportedAsJsonError) { EXPECT_THROW(JsonNode::parse(GetParam()), sp::JsonError); }

// "[1.e400]" and "[1e400x]" make sure that accepting numbers too large for a double does not let
// badly formed ones through. The long bracket runs must end in JsonError as well, however deep
// they go.
INSTANTIATE_TEST_SUITE_P(Texts, MalformedJson,
                         ::testing::Values("", "   ", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":1}x",
                                           "\"unterminated", "{'a':1}", "\"\xff\"", "[01]", "NaN", "[1.e400]", "[1e400x]", "[-]",
                                           std::string(JsonNode::kMaxDepth + 1, '['),
                                           std::string(100000, '{')));

TEST(JsonNode, NestingUpToTheLimitIsAccepted) {
    const int depth = JsonNode::kMaxDepth;
    const std::string text = std::string(depth, '[') + std::string(depth, ']');
    // The outermost array holds just one child, the next array in.
    EXPECT_EQ(JsonNode::parse(text).children().size(), 1u);
}

TEST(JsonNode, BracketsInsideStringsDoNotCountAsNesting) {
    const std::string text = "{\"a\":\"" + std::string(1000, '[') + "\\\"" + "\"}";
    // The 1000 brackets plus one escaped quote make 1001 characters. The escaped quote must not be
    // taken for the end of the string while nesting is counted.
    EXPECT_EQ(JsonNode::parse(text)["a"].asText()->size(), 1001u);
}

}  // namespace
