/*
 * Feeds Recast log calls of three severities to a NavBuildContext and checks the captured lines:
 * each text gains a "Recast: " prefix with printf arguments filled in, errors go to the Error
 * channel and warnings to Info.
 */
#include "engine/nav/NavBuildContext.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace sp {
namespace {

TEST(NavBuildContext, RoutesRecastMessagesToTheLog) {
    Log::setEcho(false);
    LogCapture capture;
    NavBuildContext ctx;
    ctx.log(RC_LOG_ERROR, "bad %d", 7);
    ctx.log(RC_LOG_WARNING, "odd");
    ctx.log(RC_LOG_PROGRESS, "step");
    ASSERT_EQ(capture.lines().size(), 3u);
    EXPECT_EQ(capture.lines()[0].channel, LogLine::Channel::Error);
    EXPECT_EQ(capture.lines()[0].text, "Recast: bad 7");
    EXPECT_EQ(capture.lines()[1].channel, LogLine::Channel::Info);
    EXPECT_EQ(capture.lines()[1].text, "Recast: odd");
    EXPECT_EQ(capture.lines()[2].text, "Recast: step");
    Log::setEcho(true);
}

}  // namespace
}  // namespace sp
