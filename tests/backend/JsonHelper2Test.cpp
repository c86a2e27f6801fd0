/*
 * Checks the exact text written for a vector under an Items key, that reading it back gives equal
 * records, and how the reader treats missing, misshapen and malformed input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/JsonHelper2.h"
#include "backend/Score.h"
#include "backend/TagReward.h"
#include "engine/json/JsonError.h"

namespace {

using ORVETH::OV::Score;

TEST(JsonHelper2, WrapsTheArrayInItems) {
    Score a;
    a.player = "ann";
    a.score = 12;
    Score b;  // absent player
    b.score = -1;
    EXPECT_EQ(JsonHelper2::ToJson(std::vector<Score>{a, b}),
              R"({"Items":[{"player":"ann","score":12},{"player":null,"score":-1}]})");
    EXPECT_EQ(JsonHelper2::ToJson(std::vector<int>{}), R"({"Items":[]})");
}

TEST(JsonHelper2, RoundTripsCompactAndPretty) {
    std::vector<Score> scores(3);
    scores[0].player = "zoë";
    scores[0].score = 2147483647;
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int
    // before the minus is applied.
    scores[1].score = -2147483647 - 1;
    // Empty text must come back present but empty, unlike the player of scores[1], which is
    // absent.
    scores[2].player = "";
    for (bool pretty : {false, true}) {
        const std::string text = JsonHelper2::ToJson(scores, pretty);
        EXPECT_EQ(text.find('\n') != std::string::npos, pretty);
        const std::vector<Score> back = JsonHelper2::FromJson<Score>(text);
        ASSERT_EQ(back.size(), scores.size());
        for (size_t i = 0; i < scores.size(); ++i) {
            EXPECT_EQ(back[i].player, scores[i].player);
            EXPECT_EQ(back[i].score, scores[i].score);
        }
    }
}

TEST(JsonHelper2, ItemsMissingOrNotAnArrayGivesEmpty) {
    EXPECT_TRUE(JsonHelper2::FromJson<Score>("{}").empty());
    // Unlike the game list, an object here is not walked member by member, so its one member gives
    // no record.
    EXPECT_TRUE(JsonHelper2::FromJson<Score>(R"({"Items":{"a":1}})").empty());
    EXPECT_TRUE(JsonHelper2::FromJson<Score>("[1]").empty());
    // The 3 is not an object but keeps its place as a record without a tag.
    const auto tags = JsonHelper2::FromJson<ORVETH::OV::TagReward>(R"({"Items":[{"tag":"x"},3]})");
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].tag, "x");
    EXPECT_FALSE(tags[1].tag.has_value());
}

TEST(JsonHelper2, MalformedTextThrowsJsonError) {
    EXPECT_THROW(JsonHelper2::FromJson<Score>(R"({"Items":[)"), sp::JsonError);
}

}  // namespace
