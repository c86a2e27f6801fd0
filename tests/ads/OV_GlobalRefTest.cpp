/*
 * Checks the static ad pacing state of OV_GlobalRef and its first-merge flag. InitAdInterval turns
 * a config text into AD_INTERVAL and, for a usable number, sets current_interval_index to it;
 * AD_INTERVAL_COMPLETE then counts that index down, refusing requests until it runs out and one is
 * allowed. The tests feed in texts, read back the static fields and log lines, and compare runs of
 * requests with the independent model in cycle(). Because the state is static and outlives a test,
 * the pacing fixture resets it before and after.
 */
#include "ads/OV_GlobalRef.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "tests/ads/AdTestWorld.h"

namespace ORVETH::OV::test {
namespace {

using sp::LogCapture;

/// N refused requests, then one allowed, over and over.
std::vector<bool> cycle(int n, int count) {
    std::vector<bool> out;
    int left = n;
    for (int i = 0; i < count; ++i) {
        // An interval of zero means no pacing, so each request is allowed and the countdown is not
        // consulted.
        if (n <= 0) {
            out.push_back(true);
        } else if (left > 0) {
            out.push_back(false);
            --left;
        } else {
            // The allowed request itself reloads the count, so one period is n + 1 requests long:
            // cycle(2, 6) gives false, false, true, false, false, true.
            out.push_back(true);
            left = n;
        }
    }
    return out;
}

// Reading is not passive: a refused request moves the shared countdown on, so a second call
// continues where the first stopped.
std::vector<bool> reads(int count) {
    std::vector<bool> out;
    for (int i = 0; i < count; ++i) out.push_back(OV_GlobalRef::AD_INTERVAL_COMPLETE());
    return out;
}

std::vector<std::string> infoLines(const LogCapture& log) { return log.texts(); }

class PacingTest : public ::testing::Test {
protected:
    void SetUp() override {
        sp::Log::setEcho(false);
        OV_GlobalRef::ResetForNewRun();
        // A fixed seed makes the range draws repeat from run to run; a changed seed changes which
        // interval a range text yields.
        sp::Random::global().reseed(5);
    }
    void TearDown() override { OV_GlobalRef::ResetForNewRun(); }
};

TEST_F(PacingTest, BeforeAnyIntervalEveryRequestGoesAheadAndTheCountdownStaysAtMinusOne) {
    EXPECT_EQ(reads(6), std::vector<bool>(6, true));
    EXPECT_EQ(OV_GlobalRef::AD_INTERVAL, 0);
    EXPECT_EQ(OV_GlobalRef::current_interval_index, -1);
}

// Expected lines tell the outcomes apart: a text that fails to parse logs just the raw text, while
// a usable one adds a second line naming a fixed number or a range. Equal ends such as 4-4 keep
// the range cases independent of the random draw.
TEST_F(PacingTest, TextsGiveTheirIntervalLogLinesAndSequenceOfAllowedAndRefusedRequests) {
    const std::string first = "ad_interval from remote config = ";
    struct Case {
        std::optional<std::string> text;
        bool parses;
        int interval;                     // AD_INTERVAL afterwards
        std::vector<std::string> lines;  // every log line written
    };
    const Case cases[] = {
        {"3", true, 3, {first + "3", "ad_interval fixed = 3"}},
        {" 2 ", true, 2, {first + " 2 ", "ad_interval fixed = 2"}},
        {"+4", true, 4, {first + "+4", "ad_interval fixed = 4"}},
        {"4-4", true, 4, {first + "4-4", "ad_interval from range(4, 4) = 4"}},
        {"2 - 2", true, 2, {first + "2 - 2", "ad_interval from range(2, 2) = 2"}},
        {"1-1-9", true, 1, {first + "1-1-9", "ad_interval from range(1, 1) = 1"}},
        {"0", true, 0, {first + "0", "ad_interval fixed = 0"}},
        {"0-0", true, 0, {first + "0-0", "ad_interval from range(0, 0) = 0"}},
        {"2147483647", true, 2147483647, {first + "2147483647", "ad_interval fixed = 2147483647"}},
        {"", true, 0, {first}},
        {std::nullopt, true, 0, {first}},
        {"   ", false, 0, {first + "   "}},
        {"abc", false, 0, {first + "abc"}},
        {"5-", false, 0, {first + "5-"}},
        {"-5", false, 0, {first + "-5"}},
        {"2147483648", false, 0, {first + "2147483648"}},
        {"1-99999999999", false, 0, {first + "1-99999999999"}},
        {"3x", false, 0, {first + "3x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text: " + c.text.value_or("(absent)"));
        // Without a reset per case, the countdown left by the previous text would hide whether
        // this one touched it.
        OV_GlobalRef::ResetForNewRun();
        LogCapture log;
        EXPECT_EQ(OV_GlobalRef::InitAdInterval(c.text), c.parses);
        EXPECT_EQ(OV_GlobalRef::AD_INTERVAL, c.interval);
        EXPECT_EQ(infoLines(log), c.lines);
        // A usable number restarts the countdown at the interval; otherwise it keeps -1.
        const bool restarted = c.parses && c.text && !c.text->empty();
        // Both "0" and "" leave AD_INTERVAL at 0, but "0" sets the countdown to 0 while "" leaves
        // it at -1.
        EXPECT_EQ(OV_GlobalRef::current_interval_index, restarted ? c.interval : -1);
        // Skips the 2147483647 case, where twelve requests could not reach an allowed one.
        if (c.interval < 100) {
            EXPECT_EQ(reads(12), cycle(c.interval, 12));
        }
    }
}

TEST_F(PacingTest, FixedThreeRefusesThreeAndAllowsTheFourthOverAndOver) {
    ASSERT_TRUE(OV_GlobalRef::InitAdInterval(std::string("3")));
    EXPECT_EQ(reads(8), (std::vector<bool>{false, false, false, true, false, false, false, true}));
}

TEST_F(PacingTest, ARangeDrawsUniformlyBetweenItsNumbersInEitherOrder) {
    for (const std::string text : {"2-5", "5-2"}) {
        SCOPED_TRACE(text);
        std::set<int> seen;
        // With four equally likely values, 400 draws make a missed value practically impossible,
        // so the set must hold both ends as well as the middle.
        for (int i = 0; i < 400; ++i) {
            LogCapture log;
            ASSERT_TRUE(OV_GlobalRef::InitAdInterval(text));
            const int n = OV_GlobalRef::AD_INTERVAL;
            ASSERT_GE(n, 2);
            ASSERT_LE(n, 5);
            seen.insert(n);
            const std::string a = text.substr(0, 1), b = text.substr(2, 1);
            // The range line follows the raw text line, hence back(). It shows the numbers in the
            // order written, so "5-2" logs range(5, 2). Taking single characters works because
            // both ends have one digit.
            ASSERT_EQ(log.texts().back(), "ad_interval from range(" + a + ", " + b + ") = " + std::to_string(n));
            ASSERT_EQ(OV_GlobalRef::current_interval_index, n);
        }
        EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 5}));
    }
}

TEST_F(PacingTest, SegmentsAfterTheSecondAreIgnored) {
    LogCapture log;
    ASSERT_TRUE(OV_GlobalRef::InitAdInterval(std::string("1-4-9")));
    const int n = OV_GlobalRef::AD_INTERVAL;
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 4);
    EXPECT_EQ(log.texts().back(), "ad_interval from range(1, 4) = " + std::to_string(n));
}

// An inclusive draw that computed upper end plus one in 32 bits would overflow here. The second
// check needs no upper limit, since 2147483647 is the largest 32-bit int.
TEST_F(PacingTest, TheWidestRangeDrawsWithoutOverflow) {
    ASSERT_TRUE(OV_GlobalRef::InitAdInterval(std::string("2147483647-2147483647")));
    EXPECT_EQ(OV_GlobalRef::AD_INTERVAL, 2147483647);
    ASSERT_TRUE(OV_GlobalRef::InitAdInterval(std::string("2147483646-2147483647")));
    EXPECT_GE(OV_GlobalRef::AD_INTERVAL, 2147483646);
}

TEST_F(PacingTest, ASecondTextMidCycleRestartsTheCountdown) {
    ASSERT_TRUE(OV_GlobalRef::InitAdInterval(std::string("3")));
    EXPECT_EQ(reads(2), (std::vector<bool>{false, false}));
    // Two refusals have brought the countdown from 3 to 1. If it carried on, the second request
    // would be allowed; restarted at 2, the third is.
    ASSERT_TRUE(OV_GlobalRef::InitAdInterval(std::string("2")));
    EXPECT_EQ(OV_GlobalRef::current_interval_index, 2);
    EXPECT_EQ(reads(6), (std::vector<bool>{false, false, true, false, false, true}));
}

TEST_F(PacingTest, AParseFailureSwitchesPacingOffAndKeepsTheCountdown) {
    ASSERT_TRUE(OV_GlobalRef::InitAdInterval(std::string("3")));
    EXPECT_FALSE(OV_GlobalRef::AD_INTERVAL_COMPLETE());  // countdown now 2
    EXPECT_FALSE(OV_GlobalRef::InitAdInterval(std::string("abc")));
    EXPECT_EQ(OV_GlobalRef::AD_INTERVAL, 0);
    EXPECT_EQ(OV_GlobalRef::current_interval_index, 2);
    // With the interval at 0 these four requests pass without spending the countdown, which is
    // still 2 in the last check.
    EXPECT_EQ(reads(4), std::vector<bool>(4, true));
    // An empty text also leaves the countdown alone.
    ASSERT_TRUE(OV_GlobalRef::InitAdInterval(std::string("")));
    EXPECT_EQ(OV_GlobalRef::current_interval_index, 2);
}

TEST(FirstMerge, ReadsFalseUntilTheMergeThenStoresOneAndHidesTheGuideOnce) {
    sp::test::TestWorld tw;
    sp::SceneObject* guide = nullptr;
    // The guide must exist under this exact name for the merge to find it. The world owns it; the
    // raw pointer is just borrowed while tw lives.
    tw.load([&](sp::World& w) { guide = &w.createObject("FirstMergeGuideMessage"); });
    EXPECT_FALSE(OV_GlobalRef::FirstMergeComplete());
    OV_GlobalRef::OnMergeComplete();
    EXPECT_TRUE(OV_GlobalRef::FirstMergeComplete());
    EXPECT_EQ(tw.store().getInt("firstmergecomplete"), 1);
    EXPECT_FALSE(guide->activeSelf());
    // The overload with an argument writes the flag, and the one without reads it back from the
    // same stored integer.
    OV_GlobalRef::FirstMergeComplete(false);
    EXPECT_EQ(tw.store().getInt("firstmergecomplete"), 0);
    EXPECT_FALSE(OV_GlobalRef::FirstMergeComplete());
}

}  // namespace
}  // namespace ORVETH::OV::test
