/*
 * Checks on which thread each step of the remote config sequence calls back, which value wins once
 * fetched values are activated, and which JSON texts the document parser accepts. The sequence is
 * a chain: each step is started inside the callback of the step before it, so a step that never
 * calls back stops the rest.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "engine/remote_config/RemoteConfigDocument.h"
#include "engine/remote_config/RemoteConfigSdk.h"

namespace {

using sp::RemoteConfigSdk;
using Status = RemoteConfigSdk::DependencyStatus;

TEST(RemoteConfigSdkThreads, TheDependencyCheckContinuesOnAWorkerAndTheRestOnTheMainThread) {
    RemoteConfigSdk sdk({Status::Available, "", std::map<std::string, std::string>{{"k", "v"}}}, nullptr);
    const auto mainThread = std::this_thread::get_id();
    std::thread::id checkThread, defaultsThread, fetchThread, activateThread;
    bool activated = false;
    // The callbacks capture the locals by reference, so they have to finish while the test body is
    // still running.
    sdk.checkDependencies([&](Status status) {
        checkThread = std::this_thread::get_id();
        EXPECT_EQ(status, Status::Available);
        sdk.defaultApp()->setAnalyticsCollection(true);
        sdk.setDefaults({{"k", "default"}, {"d", "only default"}}, [&] {
            defaultsThread = std::this_thread::get_id();
            sdk.fetch(std::chrono::minutes(15), [&] {
                fetchThread = std::this_thread::get_id();
                sdk.activate([&](bool changed) {
                    activateThread = std::this_thread::get_id();
                    activated = changed;
                });
            });
        });
    });
    // Three continuations are nested in one another. A pass that ran only what was queued before
    // it would need three passes, so five leave some to spare.
    for (int i = 0; i < 5; ++i) sdk.runMainThreadContinuations();
    // A default id stands for no thread. Without this check the next one would also pass if the
    // callback had never run.
    EXPECT_NE(checkThread, std::thread::id());
    EXPECT_NE(checkThread, mainThread);
    EXPECT_EQ(defaultsThread, mainThread);
    EXPECT_EQ(fetchThread, mainThread);
    EXPECT_EQ(activateThread, mainThread);
    EXPECT_TRUE(activated);
    EXPECT_TRUE(sdk.defaultApp()->analyticsCollection());
    // "k" has both a default and a fetched value, and the fetched one wins after activation. "d"
    // was not fetched and keeps its default.
    EXPECT_EQ(sdk.valueText("k"), "v");
    EXPECT_EQ(sdk.valueText("d"), "only default");
    EXPECT_EQ(sdk.valueText("absent"), "");
    EXPECT_EQ(sdk.fetchInfo().lastFetchStatus, RemoteConfigSdk::FetchStatus::Success);
    EXPECT_NE(sdk.fetchInfo().fetchTime, RemoteConfigSdk::Clock::time_point{});
}

// Numbers and booleans are kept as text, so -1.5 becomes "-1.5". A null, a nested object or an
// array as a value rejects the whole document, as do a root that is no object, a missing brace and
// empty text.
TEST(RemoteConfigDocument, ReadsAnObjectOfKeyToText) {
    const struct {
        const char* text;
        bool ok;
        std::map<std::string, std::string> values;
    } cases[] = {
        {R"({"abl_sunpetal_diner": "2"})", true, {{"abl_sunpetal_diner", "2"}}},
        {R"({"a": 3, "b": true, "c": -1.5})", true, {{"a", "3"}, {"b", "true"}, {"c", "-1.5"}}},
        {R"({})", true, {}},
        {R"({"a": null})", false, {}},
        {R"({"a": {"b": "c"}})", false, {}},
        {R"({"a": ["x"]})", false, {}},
        {R"(["a"])", false, {}},
        {R"("text")", false, {}},
        {R"({"a": "1")", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        const auto values = sp::parseRemoteConfigDocument(c.text, &why);
        // Stops the test on a mismatch, so the optional is not dereferenced while empty.
        ASSERT_EQ(values.has_value(), c.ok) << why;
        if (c.ok) EXPECT_EQ(*values, c.values);
        else EXPECT_FALSE(why.empty());
    }
}

}  // namespace
