/*
 * These tests check the parts of the client that are static and need no world or server: the
 * device texts read through the Java bridge, the advertising id query and the random number text.
 * The bridge, the cached user agent, the class handle, the clock and the two generators are shared
 * by the whole process, so the fixtures set them before each test and put them back afterwards. A
 * test alters the bridge or the clock first and then calls the client, because values already
 * cached are not read again.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "backend/API_Manager.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/device/JavaBridge.h"
#include "engine/device/JavaException.h"
#include "engine/device/MissingObjectError.h"

namespace {

using ORVETH::OV::API_Manager;
using sp::JavaBridge;

constexpr const char* kAdClient = "com.google.android.gms.ads.identifier.AdvertisingIdClient";

class DeviceProperties : public ::testing::Test {
protected:
    void SetUp() override {
        sp::Log::setEcho(false);
        // The profile is loaded before the class lookup, since the handle in versionInfo comes
        // from the bridge. Loading it for each test matters because the tests alter fields and
        // methods of the one global bridge.
        bridge().useDesktopProfile("1.4.2");
        API_Manager::user_agent.reset();
        API_Manager::versionInfo = bridge().findClass(API_Manager::kBuildVersionClass);
        // Empties the call list after the lookup above, so that tests which count calls see their
        // own reads alone.
        bridge().clearCalls();
    }
    void TearDown() override {
        bridge().useDesktopProfile(JavaBridge::kDefaultVersionName);
        API_Manager::user_agent.reset();
        API_Manager::versionInfo = sp::JavaClass();
        sp::Log::setEcho(true);
    }
    static JavaBridge& bridge() { return JavaBridge::global(); }
    // GoogleTest builds a new fixture object for each test, so each one starts with its own
    // capture.
    sp::LogCapture log;
};

TEST_F(DeviceProperties, UserAgentIsBuiltEscapedAndLoggedInOrder) {
    EXPECT_EQ(API_Manager::USER_AGENT(),
              "Sunpetal+Diner%2f1.4.2+%28Linux%3b+Android+12%29+ExoPlayerLib%2fF2.11");
    // The first line shows the text while its parentheses are still plain. The next two report
    // each kind found, and only the returned text has them as %28 and %29.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{
                               "user agent: Sunpetal+Diner%2f1.4.2+(Linux%3b+Android+12)+ExoPlayerLib%2fF2.11",
                               "user agent: contains (", "user agent: contains )"}));
    EXPECT_EQ(log.errorCount(), 0);
}

TEST_F(DeviceProperties, SecondReadIsCachedWithoutBridgeCallsOrLogLines) {
    const std::string first = API_Manager::USER_AGENT();
    // Shows that the first read did go through the bridge; otherwise the empty call list checked
    // below would prove nothing.
    EXPECT_FALSE(bridge().calls().empty());
    bridge().clearCalls();
    log.clear();
    // A second build of the text would pick up 9.9.9, so an unchanged result means the cached one
    // was used.
    bridge().setField("packageInfo", "versionName", "9.9.9");
    EXPECT_EQ(API_Manager::USER_AGENT(), first);
    EXPECT_TRUE(bridge().calls().empty());
    EXPECT_TRUE(log.lines().empty());
}

// An empty string in the cache counts as no value, just like an empty optional.
TEST_F(DeviceProperties, EmptyCacheIsRebuilt) {
    API_Manager::user_agent = "";
    EXPECT_EQ(API_Manager::USER_AGENT(), "Sunpetal+Diner%2f1.4.2+%28Linux%3b+Android+12%29+ExoPlayerLib%2fF2.11");
}

struct AgentCase {
    const char* name;
    // A default-constructed JavaValue stands for an absent field. It adds no characters, but the
    // text around it stays: an absent release gives "Android+%29".
    sp::JavaValue versionName;
    sp::JavaValue release;
    const char* agent;
};

class UserAgentParts : public DeviceProperties, public ::testing::WithParamInterface<AgentCase> {};

// Escaping works on bytes, not characters: é is the two bytes C3 A9 in UTF-8 and becomes %c3%a9.
// Parentheses that come from a field are escaped like the fixed ones.
TEST_P(UserAgentParts, EscapeTheirUtf8Bytes) {
    bridge().setField("packageInfo", "versionName", GetParam().versionName);
    bridge().setStaticField(API_Manager::kBuildVersionClass, "RELEASE", GetParam().release);
    EXPECT_EQ(API_Manager::USER_AGENT(), GetParam().agent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserAgentParts,
    ::testing::Values(
        AgentCase{"NonAscii", "1.4.2-é", "12", "Sunpetal+Diner%2f1.4.2-%c3%a9+%28Linux%3b+Android+12%29+ExoPlayerLib%2fF2.11"},
        AgentCase{"AbsentRelease", "1.4.2", sp::JavaValue(), "Sunpetal+Diner%2f1.4.2+%28Linux%3b+Android+%29+ExoPlayerLib%2fF2.11"},
        AgentCase{"AbsentVersionName", sp::JavaValue(), "12", "Sunpetal+Diner%2f+%28Linux%3b+Android+12%29+ExoPlayerLib%2fF2.11"},
        AgentCase{"ParenthesesInRelease", "1", "12 (beta)", "Sunpetal+Diner%2f1+%28Linux%3b+Android+12+%28beta%29%29+ExoPlayerLib%2fF2.11"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceProperties, FailedFirstReadStaysUncached) {
    bridge().setThrows("activity", "getPackageManager", "java.lang.RuntimeException: no package manager");
    EXPECT_THROW(API_Manager::USER_AGENT(), sp::JavaException);
    EXPECT_FALSE(API_Manager::user_agent.has_value());
    EXPECT_TRUE(log.lines().empty());

    // The package manager answers again, so this second failure comes from the empty class handle.
    // The last read below succeeds only if neither failure left anything in the cache.
    API_Manager::versionInfo = sp::JavaClass();
    bridge().setMethod("activity", "getPackageManager", sp::JavaObject("packageManager"));
    EXPECT_THROW(API_Manager::USER_AGENT(), sp::MissingObjectError);
    EXPECT_FALSE(API_Manager::user_agent.has_value());

    API_Manager::versionInfo = bridge().findClass(API_Manager::kBuildVersionClass);
    EXPECT_EQ(API_Manager::USER_AGENT(), "Sunpetal+Diner%2f1.4.2+%28Linux%3b+Android+12%29+ExoPlayerLib%2fF2.11");
}

// Unlike the user agent, these properties have no cache: the change from 31 to 33 shows at the
// next read. With an empty class handle they throw instead of returning a default.
TEST_F(DeviceProperties, BuildVersionFieldsAreReadAfreshEveryTime) {
    EXPECT_EQ(API_Manager::SDK_INT(), 31);
    bridge().setStaticField(API_Manager::kBuildVersionClass, "SDK_INT", 33);
    EXPECT_EQ(API_Manager::SDK_INT(), 33);
    EXPECT_EQ(API_Manager::RELEASE(), "12");
    EXPECT_EQ(API_Manager::SDK(), "31");
    EXPECT_EQ(API_Manager::CODENAME(), "REL");
    EXPECT_EQ(API_Manager::PREVIEW_SDK_INT(), 0);
    EXPECT_TRUE(API_Manager::BASE_OS().has_value());
    EXPECT_TRUE(API_Manager::INCREMENTAL().has_value());
    EXPECT_TRUE(API_Manager::SECURITY_PATCH().has_value());
    EXPECT_EQ(bridge().calls().size(), 9u);  // one bridge read per property read

    API_Manager::versionInfo = sp::JavaClass();
    EXPECT_THROW(API_Manager::RELEASE(), sp::MissingObjectError);
    EXPECT_THROW(API_Manager::SDK_INT(), sp::MissingObjectError);
}

TEST_F(DeviceProperties, IpAndAdvertisingIdAreReadWrite) {
    API_Manager::USER_IP("203.0.113.7");
    EXPECT_EQ(API_Manager::USER_IP(), "203.0.113.7");
    API_Manager::ADVERTISING_ID("abc");
    EXPECT_EQ(API_Manager::ADVERTISING_ID(), "abc");
    API_Manager::USER_IP(std::nullopt);
    EXPECT_FALSE(API_Manager::USER_IP().has_value());
}

TEST_F(DeviceProperties, AdvertiserIdComesFromPlayServices) {
    bridge().setMethod("advertisingIdInfo", "getId", "38400000-8cf0-11bd-b23e-10b96e40000d");
    EXPECT_EQ(API_Manager::AndroidAdvertiserId(), "38400000-8cf0-11bd-b23e-10b96e40000d");
    EXPECT_TRUE(log.lines().empty());
}

// Each way the advertising-id query can fail gives "" and one error line.
struct AdIdFailure {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. It runs after SetUp,
    // so each failure is made on a freshly loaded profile.
    void (*arrange)(JavaBridge&);
    const char* logLine;
};

class AdvertiserIdFailures : public DeviceProperties, public ::testing::WithParamInterface<AdIdFailure> {};

TEST_P(AdvertiserIdFailures, GiveEmptyTextAndOneErrorLine) {
    GetParam().arrange(bridge());
    EXPECT_EQ(API_Manager::AndroidAdvertiserId(), "");
    // ASSERT ends the test here if there is no line, so that index 0 below is not read from an
    // empty list.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].channel, sp::LogLine::Channel::Error);
    EXPECT_EQ(log.lines()[0].text, GetParam().logLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdvertiserIdFailures,
    ::testing::Values(
        AdIdFailure{"MissingService", [](JavaBridge& b) { b.removeClass(kAdClient); },
                    "error fetching adv id: java.lang.ClassNotFoundException: "
                    "com.google.android.gms.ads.identifier.AdvertisingIdClient"},
        AdIdFailure{"JavaException",
                    [](JavaBridge& b) {
                        b.setStaticThrows(kAdClient, "getAdvertisingIdInfo",
                                          "com.google.android.gms.common.GooglePlayServicesNotAvailableException");
                    },
                    "error fetching adv id: com.google.android.gms.common.GooglePlayServicesNotAvailableException"},
        AdIdFailure{"AbsentId", [](JavaBridge& b) { b.setMethod("advertisingIdInfo", "getId", sp::JavaValue()); },
                    "error fetching adv id: the advertising id is absent"},
        AdIdFailure{"NullInfo", [](JavaBridge& b) { b.setStaticMethod(kAdClient, "getAdvertisingIdInfo", sp::JavaValue()); },
                    "error fetching adv id: Java object is null"},
        AdIdFailure{"NoActivity", [](JavaBridge& b) { b.removeClass(JavaBridge::kPlayerClass); },
                    "error fetching adv id: java.lang.ClassNotFoundException: sp.engine.Player"}),
    [](const auto& info) { return std::string(info.param.name); });

class RandomNumberText : public ::testing::Test {
protected:
    void SetUp() override {
        API_Manager::rand1.reset();
        API_Manager::rand2.reset();
    }
    void TearDown() override {
        API_Manager::localClock = saved_;
        API_Manager::rand1.reset();
        API_Manager::rand2.reset();
    }
    // Taken when the fixture is built, before a test body replaces the clock. TearDown restores
    // it, and the last test relies on that to get the real clock.
    std::function<double()> saved_ = API_Manager::localClock;
};

TEST_F(RandomNumberText, SaturatedClockWrapsThroughTheDraws) {
    API_Manager::localClock = [] { return 1.7e12; };  // a present-day reading, far above 2^31
    // Generators put in place beforehand are used as they are. The twins have the same seeds and
    // follow draw by draw, so each call must take exactly one number from each generator.
    API_Manager::rand1.emplace(11);
    API_Manager::rand2.emplace(22);
    sp::Random twin1(11), twin2(22);
    bool sawNegative = false;
    for (int i = 0; i < 20; ++i) {
        const std::int32_t a = twin1.range(0, INT_MAX);
        const std::int32_t b = twin2.range(0, INT_MAX);
        // Summed in 64 bits, then cut to the low 32. With a + b = 1 the sum is 2147483648, which
        // wraps to -2147483648; with a + b = 2147483649 it is 4294967296, which wraps to 0.
        const std::int64_t wide = std::int64_t{INT_MAX} + a + b;
        const auto expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
        EXPECT_EQ(API_Manager::GetRandomCB(), std::to_string(expected));
        EXPECT_EQ(API_Manager::ms, INT_MAX);
        sawNegative = sawNegative || expected < 0;
    }
    // Makes sure that at least one of the twenty sums passed INT_MAX and wrapped to a negative
    // number.
    EXPECT_TRUE(sawNegative);
}

TEST_F(RandomNumberText, ClockReadingSaturatesAtBothEnds) {
    struct ClockCase {
        double reading;
        std::int32_t ms;
    };
    // Fractions are cut toward zero, so -5.5 gives -5 and not -6. Readings outside the 32-bit
    // range must be clamped before the conversion, as casting such a double to int is undefined in
    // C++.
    for (const ClockCase c : {ClockCase{0.0, 0}, ClockCase{1234.9, 1234}, ClockCase{-5.5, -5},
                              ClockCase{3e9, INT_MAX}, ClockCase{-3e9, INT_MIN}}) {
        // The reading is copied into the lambda, because the static clock outlives the loop
        // variable.
        API_Manager::localClock = [r = c.reading] { return r; };
        API_Manager::GetRandomCB();
        EXPECT_EQ(API_Manager::ms, c.ms) << c.reading;
    }
}

TEST_F(RandomNumberText, GeneratorsAreCreatedOnceFromTheSeededSource) {
    // A clock at zero adds nothing, so the text depends on the two draws alone.
    API_Manager::localClock = [] { return 0.0; };
    sp::Random::global().reseed(7);
    const std::string first = API_Manager::GetRandomCB();
    ASSERT_TRUE(API_Manager::rand1.has_value());
    ASSERT_TRUE(API_Manager::rand2.has_value());
    const std::uint64_t seed1 = API_Manager::rand1->seed();
    // With equal seeds both generators would draw the same number, and their sum would always be
    // even.
    EXPECT_NE(seed1, API_Manager::rand2->seed());
    API_Manager::GetRandomCB();
    EXPECT_EQ(API_Manager::rand1->seed(), seed1);  // not recreated

    // Both must be dropped before the reseed can count: existing generators would go on with their
    // next draws and give another text.
    API_Manager::rand1.reset();
    API_Manager::rand2.reset();
    sp::Random::global().reseed(7);
    EXPECT_EQ(API_Manager::GetRandomCB(), first);  // same seed, same text
}

// Any reading from 2147483647 up gives the same ms, so the result does not depend on the moment
// the test runs.
TEST_F(RandomNumberText, RealClockSaturatesToday) {
    API_Manager::GetRandomCB();
    EXPECT_EQ(API_Manager::ms, INT_MAX);
}

}  // namespace
