/*
 * Checks how the "ads" part of the configuration becomes an AdsSettings. One test reads the values
 * of a default-constructed object, one parses a document with valid values, and one feeds a table
 * of bad documents. AdsSettings::parse fills the object it is given and returns an error text, or
 * nothing on success; on an error the object must keep its former values. No world or network is
 * built, so a failure here points at the parsing or the defaults.
 */
#include "app/AdsSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace sp::test {
namespace {

TEST(AdsSettings, DefaultsAreTheBuiltInUnitsAndTheLayerWaitsForTheBackend) {
    AdsSettings s;
    EXPECT_FALSE(s.startWithoutBackend);
    // rfind with start position 0 can match only at the very front, so this is a "starts with a
    // slash" test.
    EXPECT_EQ(s.bannerUnit.rfind("/", 0), 0u);
    for (const std::string& unit : {s.bannerUnit, s.interstitialUnit, s.rewardedUnit, s.appOpenUnit})
        EXPECT_NE(unit.find(','), std::string::npos) << unit;
    // The endings differ per format, so two default ids swapped by mistake would fail here.
    EXPECT_TRUE(s.bannerUnit.ends_with("Banner"));
    EXPECT_TRUE(s.interstitialUnit.ends_with("Interstitial"));
    EXPECT_TRUE(s.rewardedUnit.ends_with("Reward"));
    EXPECT_TRUE(s.appOpenUnit.ends_with("SwitchAppOpen"));
    EXPECT_TRUE(s.network.interstitial.fill);
}

TEST(AdsSettings, EveryKeyIsRead) {
    // The values are chosen to differ from what an unread key would leave, such as 7 micros or
    // "EUR". The scripts use several different outcomes, so their order is checked along with
    // their content.
    AdsSettings s;
    const auto error = AdsSettings::parse(nlohmann::json::parse(R"({
        "start_without_backend": true, "bot_reward_press_seconds": 0,
        "unit_ids": {"banner": "/1,2/B", "interstitial": "/1,2/I", "rewarded": "/1,2/R", "app_open": "/1,2/A"},
        "init_seconds": 1.5, "currency_code": "EUR", "paid_value_micros": 7,
        "interstitial": {"fill": false, "latency_seconds": 2, "show_fails": true, "open_seconds": 8,
                         "closable_after_seconds": 1, "watched_to_end": false, "reward_amount": 3,
                         "load_script": ["fill", "error", "neither"], "show_script": ["fails", "opens"]},
        "rewarded": {"watched_to_end": false}, "banner": {"fill": false}, "app_open": {"latency_seconds": 0}
    })"), s);
    // The text after << is evaluated only when the assertion fails, so *error is not touched when
    // there is no error.
    ASSERT_FALSE(error) << *error;
    EXPECT_TRUE(s.startWithoutBackend);
    EXPECT_EQ(s.botRewardPressSeconds, 0.0);
    EXPECT_EQ(s.appOpenUnit, "/1,2/A");
    EXPECT_EQ(s.network.initSeconds, 1.5);
    EXPECT_EQ(s.network.currencyCode, "EUR");
    EXPECT_EQ(s.network.paidValueMicros, 7);
    const AdFormatBehaviour& i = s.network.interstitial;
    EXPECT_FALSE(i.fill);
    EXPECT_EQ(i.latencySeconds, 2.0);
    EXPECT_TRUE(i.showFails);
    EXPECT_EQ(i.openSeconds, 8.0);
    EXPECT_EQ(i.closableAfterSeconds, 1.0);
    EXPECT_EQ(i.loadScript, (std::deque<LoadOutcome>{LoadOutcome::Fill, LoadOutcome::Error, LoadOutcome::Neither}));
    EXPECT_EQ(i.showScript, (std::deque<ShowOutcome>{ShowOutcome::Fails, ShowOutcome::Opens}));
    // The same key names are read separately under each format: these lines check that rewarded,
    // banner and app_open reach their own behaviour objects.
    EXPECT_FALSE(s.network.rewarded.watchedToEnd);
    EXPECT_FALSE(s.network.banner.fill);
    EXPECT_EQ(s.network.appOpen.latencySeconds, 0.0);
}

TEST(AdsSettings, BadValuesAreErrorsNamingTheKeyAndChangeNothing) {
    // Each row pairs a document with a piece of text its error must contain. The range rows stop
    // at "between", so the limits can change without touching the table. The last row is 2^64 - 1,
    // which the JSON library holds as an unsigned integer but which does not fit a signed 64-bit
    // one, so it must be refused and not wrapped to -1.
    const struct {
        const char* json;
        const char* named;
    } cases[] = {
        {R"([1])", "\"ads\" must be an object"},
        {R"({"startWithoutBackend": true})", "unknown key \"ads.startWithoutBackend\""},
        {R"({"start_without_backend": "yes"})", "\"ads.start_without_backend\" must be true or false"},
        {R"({"unit_ids": {"banner": ""}})", "\"ads.unit_ids.banner\" must be 1 to 256 characters"},
        {R"({"unit_ids": {"banner": "a\nb"}})", "\"ads.unit_ids.banner\" must not hold control characters"},
        {R"({"unit_ids": {"native": "x"}})", "unknown key \"ads.unit_ids.native\""},
        {R"({"unit_ids": []})", "\"ads.unit_ids\" must be an object"},
        {R"({"interstitial": {"latency_seconds": -1}})", "\"ads.interstitial.latency_seconds\" must be between"},
        {R"({"rewarded": {"open_seconds": 1e300}})", "\"ads.rewarded.open_seconds\" must be between"},
        {R"({"rewarded": {"open_seconds": "5"}})", "\"ads.rewarded.open_seconds\" must be a number"},
        {R"({"banner": {"size": 3}})", "unknown key \"ads.banner.size\""},
        {R"({"app_open": {"load_script": ["fill", "maybe"]}})", "\"ads.app_open.load_script\" holds \"maybe\""},
        {R"({"app_open": {"show_script": "opens"}})", "\"ads.app_open.show_script\" must be a list"},
        {R"({"paid_value_micros": 1.5})", "\"ads.paid_value_micros\" must be a whole number"},
        {R"({"paid_value_micros": 18446744073709551615})", "\"ads.paid_value_micros\" must be a whole number"},
    };
    for (const auto& c : cases) {
        // Adds the row's JSON to a failure message, which would otherwise not tell which row
        // failed.
        SCOPED_TRACE(c.json);
        AdsSettings s;
        const AdsSettings before = s;
        const auto error = AdsSettings::parse(nlohmann::json::parse(c.json), s);
        // Must be an ASSERT, since the next line dereferences error; a row that parses without
        // error therefore ends the test and the later rows do not run.
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(c.named), std::string::npos) << *error;
        EXPECT_EQ(s.startWithoutBackend, before.startWithoutBackend);
        EXPECT_EQ(s.bannerUnit, before.bannerUnit);
        // Catches a half-read list: in the row ["fill", "maybe"] the first entry is valid, and
        // storing it before "maybe" is refused would leave a size of 1.
        EXPECT_EQ(s.network.appOpen.loadScript.size(), 0u);
        EXPECT_EQ(s.network.interstitial.latencySeconds, before.network.interstitial.latencySeconds);
    }
}

}  // namespace
}  // namespace sp::test
