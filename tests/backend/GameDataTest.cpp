/*
 * Turns small JSON texts into backend records and checks what their fields, lists and printed
 * forms hold. A text goes through JsonNode::parse first and a record constructor second, so
 * conversion rules are tested through the same path as whole documents. The two tables cover
 * single integer fields and the shapes a list may take; the tests around them cover exact output
 * and the two loyalty records. No state is shared between tests, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>

#include "backend/GlobalGameData.h"
#include "backend/LoyaltyBalance.h"
#include "backend/LoyaltyInfoDetails.h"
#include "engine/json/JsonError.h"
#include "engine/json/JsonNode.h"

namespace {

using ORVETH::OV::Game;
using ORVETH::OV::GlobalGameData;
using sp::JsonNode;

GlobalGameData document(const std::string& text) { return GlobalGameData(JsonNode::parse(text)); }

// One game record's value for one field.
struct FieldCase {
    // A whole object with its braces; the test places it in a one-element game array.
    const char* gameJson;
    // A pointer to member lets one test body check whichever field the row names. It reaches int
    // members only, so text fields such as name need tests of their own.
    int Game::*field;
    int expected;
};

class GameIntegerFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(GameIntegerFields, ReadAsTheRulesSay) {
    const FieldCase& c = GetParam();
    // A row of {"ad_timer":12} becomes {"game":[{"ad_timer":12}]}, so the value passes through the
    // list reader as well as the field conversion.
    const GlobalGameData d = document(std::string(R"({"game":[)") + c.gameJson + "]}");
    // Stops the test on a wrong size, because indexing an empty vector below would be undefined.
    ASSERT_EQ(d.game.size(), 1u);
    EXPECT_EQ(d.game[0].*c.field, c.expected);
}

// Missing and null take the field's default, 30 for ad_timer and 0 for flag_admob, while a present
// value with no number in it ("abc", false, []) gives 0. Even true gives 0. Fractions are cut
// toward zero, so -1.9 gives -1 and the text "7.99" gives 7. Numbers outside int are clamped:
// 4294967296 is 2 to the power 32 and would wrap to 0, but INT_MAX is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameIntegerFields,
    ::testing::Values(FieldCase{R"({})", &Game::ad_timer, 30},
                      FieldCase{R"({"ad_timer":null})", &Game::ad_timer, 30},
                      FieldCase{R"({"ad_timer":"45"})", &Game::ad_timer, 45},
                      FieldCase{R"({"ad_timer":"abc"})", &Game::ad_timer, 0},
                      FieldCase{R"({"ad_timer":false})", &Game::ad_timer, 0},
                      FieldCase{R"({"ad_timer":[]})", &Game::ad_timer, 0},
                      FieldCase{R"({"ad_timer":12})", &Game::ad_timer, 12},
                      FieldCase{R"({"flag_admob":1.9})", &Game::flag_admob, 1},
                      FieldCase{R"({"flag_admob":-1.9})", &Game::flag_admob, -1},
                      FieldCase{R"({"flag_admob":true})", &Game::flag_admob, 0},
                      FieldCase{R"({"flag_admob":null})", &Game::flag_admob, 0},
                      FieldCase{R"({"id":4294967296})", &Game::id, INT_MAX},
                      FieldCase{R"({"id":-4294967296})", &Game::id, INT_MIN},
                      FieldCase{R"({"id":"-99999999999"})", &Game::id, INT_MIN},
                      FieldCase{R"({"share_points":1e40})", &Game::share_points, INT_MAX},
                      FieldCase{R"({"ad_timer":-1e400})", &Game::ad_timer, INT_MIN},
                      FieldCase{R"({"reward_highscore":"7.99"})", &Game::reward_highscore, 7}));

TEST(GlobalGameData, EmptyObjectGivesEmptyListsAndToStringFails) {
    const GlobalGameData d = document("{}");
    EXPECT_TRUE(d.game.empty());
    EXPECT_TRUE(d.score.empty());
    EXPECT_TRUE(d.tags_regular.empty());
    EXPECT_TRUE(d.tags_reward.empty());
    // The opening separator is written even when there is nothing to list.
    EXPECT_EQ(d.ScoreList(), " | ");
    EXPECT_EQ(d.TagsRegularList(), " | ");
    EXPECT_EQ(d.TagsRewardList(), " | ");
    // ToString prints the first game, so it throws when there is none, although the list texts
    // above still work.
    EXPECT_THROW(d.ToString(), std::out_of_range);
}

// Lists given by a value that is not an array.
struct ListShapeCase {
    const char* document;
    size_t games;
};

class ListShapes : public ::testing::TestWithParam<ListShapeCase> {};

TEST_P(ListShapes, IterateLikeTheReader) { EXPECT_EQ(document(GetParam().document).game.size(), GetParam().games); }

// Null, a scalar, or a root that is not an object gives an empty list and no exception. Three
// empty objects still give three records, because an element counts whatever it holds.
INSTANTIATE_TEST_SUITE_P(Cases, ListShapes,
                         ::testing::Values(ListShapeCase{R"({"game":null})", 0}, ListShapeCase{R"({"game":5})", 0},
                                           ListShapeCase{R"({"game":"text"})", 0},
                                           ListShapeCase{R"({"game":[]})", 0}, ListShapeCase{R"([1,2])", 0},
                                           ListShapeCase{R"("document")", 0},
                                           ListShapeCase{R"({"game":[{},{},{}]})", 3}));

TEST(GlobalGameData, GameAsObjectOfObjectsGivesOneRecordPerMemberInDocumentOrder) {
    const GlobalGameData d = document(R"({"game":{"z":{"id":2,"name":"b"},"a":{"id":1,"name":"a"}}})");
    ASSERT_EQ(d.game.size(), 2u);
    // z is written before a, so finding id 2 first shows that members are not sorted by key.
    EXPECT_EQ(d.game[0].id, 2);
    EXPECT_EQ(d.game[0].name, "b");
    EXPECT_EQ(d.game[1].id, 1);
}

TEST(GlobalGameData, GameAsFlatObjectGivesOneDefaultRecordPerMember) {
    const GlobalGameData d = document(R"({"game":{"id":59,"name":"Sunpetal","ad_timer":10}})");
    // The members' values 59, "Sunpetal" and 10 are taken as three list elements. None is an
    // object, so no field is found in them; ad_timer is 30 below and not the written 10.
    ASSERT_EQ(d.game.size(), 3u);
    for (const Game& g : d.game) {
        EXPECT_EQ(g.id, 0);
        EXPECT_FALSE(g.name.has_value());
        EXPECT_EQ(g.ad_timer, 30);
    }
}

TEST(GlobalGameData, ReadsEveryGameField) {
    // The points and timers run from 5 to 10 and the texts all differ, so reading one of them from
    // a wrong key shows up.
    const GlobalGameData d = document(R"({"game":[{
        "id":59,"name":"Sunpetal Diner","ads_between_levels":"2","flag_ad_volume":1,"flag_admob":1,
        "flag_loyalty_android":1,"flag_loyalty_ios":0,"ad_timer":40,"android_link":"al","ios_link":"il",
        "android_text":"at","ios_text":"it","social_media_image":"smi","social_media_text":"smt",
        "twitter_points":5,"facebook_points":6,"share_points":7,"tac_link":"tl","google_play_link":"gp",
        "app_store_link":"as","play_timer":8,"reward_timer":9,"reward_highscore":10,"device":"android"}]})");
    ASSERT_EQ(d.game.size(), 1u);
    const Game& g = d.game[0];
    // These four fields are checked directly because ToString leaves them out.
    EXPECT_EQ(g.ads_between_levels, "2");
    EXPECT_EQ(g.play_timer, 8);
    EXPECT_EQ(g.reward_timer, 9);
    EXPECT_EQ(g.reward_highscore, 10);
    // Printed labels differ from the JSON keys in places: facebook_points prints as fbpoints and
    // tac_link as tnclink. Changing a label to match its key breaks this text.
    EXPECT_EQ(g.ToString(),
              "id: 59, name: Sunpetal Diner, flag_advolume: 1, flag_admob: 1, flag_loyalty_android: 1, "
              "flag_loyalty_ios: 0, ad_timer: 40, androidlink: al, ioslink: il, androidtext: at, iostext: it, "
              "socialmediaimage: smi, socialmediatext: smt, twitterpoints: 5, fbpoints: 6, sharepoints: 7, "
              "tnclink: tl, google_play_link: gp, app_store_link: as, device: android");
}

TEST(GlobalGameData, AbsentTextsPrintAsNothing) {
    const GlobalGameData d = document(R"({"game":[{"id":-3}]})");
    // An absent text keeps its label and separator, so the line ends in a space after "device:".
    // Absent numbers print their defaults.
    EXPECT_EQ(d.game[0].ToString(),
              "id: -3, name: , flag_advolume: 0, flag_admob: 0, flag_loyalty_android: 0, flag_loyalty_ios: 0, "
              "ad_timer: 30, androidlink: , ioslink: , androidtext: , iostext: , socialmediaimage: , "
              "socialmediatext: , twitterpoints: 0, fbpoints: 0, sharepoints: 0, tnclink: , google_play_link: , "
              "app_store_link: , device: ");
}

TEST(GlobalGameData, ListTextForms) {
    const GlobalGameData d = document(R"({"game":[{"id":1},{"id":2}],
        "score":[{"player":"ann","score":12},{"score":"3"}],
        "tags_regular":[{"tag":"food"},7],"tags_reward":[{"tag":null}]})");
    // A record adds its text and a closing separator to the opening one, so two records show three
    // separators.
    EXPECT_EQ(d.ScoreList(), " | player: ann, score: 12 | player: , score: 3 | ");
    EXPECT_EQ(d.TagsRegularList(), " | tag: food | tag:  | ");
    EXPECT_EQ(d.TagsRewardList(), " | tag:  | ");
    // Only the first of the two games is printed. The double space before || is a list's trailing
    // space followed by the section's own leading one.
    EXPECT_EQ(d.ToString(), "Game: " + d.game[0].ToString() +
                                " || Score:  | player: ann, score: 12 | player: , score: 3 |  || TagsRegular:  | "
                                "tag: food | tag:  |  || TagsReward:  | tag:  | ");
}

TEST(GlobalGameData, MalformedTextIsCaughtBeforeAnyRecordIsBuilt) {
    // The inner object is closed but the array and the root are not, so parsing itself fails.
    EXPECT_THROW(document(R"({"game":[{"id":1})"), sp::JsonError);
}

TEST(LoyaltyRecords, ReadTheirKeysWithTheSameRules) {
    const ORVETH::OV::LoyaltyBalance b(
        JsonNode::parse(R"({"id":"4","email":"a@b","coins":2.5,"created_at":"c","updated_at":null})"));
    EXPECT_EQ(b.id, 4);
    EXPECT_EQ(b.email, "a@b");
    EXPECT_EQ(b.coins, 2);
    EXPECT_EQ(b.created_at, "c");
    EXPECT_FALSE(b.updated_at.has_value());

    const ORVETH::OV::LoyaltyInfoDetails i(JsonNode::parse(
        R"({"id":1,"video_game_id":59,"email":"e","twitter_share":1,"review_app":true,"facebook_share":"2",
            "created_at":"c","updated_at":"u"})"));
    EXPECT_EQ(i.video_game_id, 59);
    EXPECT_EQ(i.twitter_share, 1);
    // A JSON true reads as 0, as it does for the game flags, while 1 and the text "2" read as
    // numbers.
    EXPECT_EQ(i.review_app, 0);
    EXPECT_EQ(i.facebook_share, 2);
    EXPECT_EQ(i.updated_at, "u");
    // An array root has no named members, so the fields keep their defaults and nothing is thrown.
    const ORVETH::OV::LoyaltyInfoDetails empty(JsonNode::parse("[]"));
    EXPECT_EQ(empty.id, 0);
    EXPECT_FALSE(empty.email.has_value());
}

}  // namespace
