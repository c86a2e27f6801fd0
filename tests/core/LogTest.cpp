/*
 * Checks what the log captures and what it echoes to stderr. A LogCapture collects lines whatever
 * the echo level, while that level decides which lines reach stderr. The echo settings belong to
 * the static Log and outlast a test, so tests that change them hold an EchoGuard.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"

using sp::Log;
using sp::LogCapture;
using sp::LogLine;

namespace {
// Restores the echo state a test changed, so later tests see the defaults.
struct EchoGuard {
    LogLine::Channel level = Log::echoLevel();
    bool echo = Log::echo();
    // A failing ASSERT leaves the test body early, and the destructor still puts both settings
    // back.
    ~EchoGuard() {
        Log::setEchoLevel(level);
        Log::setEcho(echo);
    }
};
}  // namespace

TEST(LogTest, CaptureSeesEveryLevelWhateverTheEchoLevel) {
    EchoGuard guard;
    for (LogLine::Channel level : {LogLine::Channel::Debug, LogLine::Channel::Info, LogLine::Channel::Warning,
                                   LogLine::Channel::Error}) {
        Log::setEchoLevel(level);
        // A fresh capture for each level starts with no lines, which is why exactly 4 are expected
        // every time.
        LogCapture capture;
        Log::debug("d");
        Log::info("i");
        Log::warning("w");
        Log::error("e");
        ASSERT_EQ(capture.lines().size(), 4u);
        EXPECT_EQ(capture.lines()[0].channel, LogLine::Channel::Debug);
        EXPECT_EQ(capture.lines()[1].channel, LogLine::Channel::Info);
        EXPECT_EQ(capture.lines()[2].channel, LogLine::Channel::Warning);
        EXPECT_EQ(capture.lines()[3].channel, LogLine::Channel::Error);
        // Only the error counts; the warning does not.
        EXPECT_EQ(capture.errorCount(), 1);
        EXPECT_TRUE(capture.contains("d"));
    }
}

TEST(LogTest, EchoShowsTheLevelAndAbove) {
#ifdef __EMSCRIPTEN__
    // Under node the C library's stderr is not file descriptor 2, so it cannot be captured there;
    // the native run of this test covers the echo.
    GTEST_SKIP() << "stderr cannot be captured under node";
#endif
    EchoGuard guard;
    Log::setEcho(true);
    struct Case {
        LogLine::Channel level;
        std::string expected;
    };
    // Info lines are echoed without a prefix, unlike the other three. The text is compared whole,
    // so order and line ends count too.
    const Case cases[] = {
        {LogLine::Channel::Debug, "[debug] d\ni\n[warning] w\n[error] e\n"},
        {LogLine::Channel::Info, "i\n[warning] w\n[error] e\n"},
        {LogLine::Channel::Warning, "[warning] w\n[error] e\n"},
        {LogLine::Channel::Error, "[error] e\n"},
    };
    for (const Case& c : cases) {
        Log::setEchoLevel(c.level);
        // GetCapturedStderr ends the capture, so each case opens its own.
        testing::internal::CaptureStderr();
        Log::debug("d");
        Log::info("i");
        Log::warning("w");
        Log::error("e");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
}

TEST(LogTest, EchoInfoSwitchesBetweenInfoAndWarning) {
    EchoGuard guard;
    Log::setEchoInfo(false);
    EXPECT_EQ(Log::echoLevel(), LogLine::Channel::Warning);
    Log::setEchoInfo(true);
    EXPECT_EQ(Log::echoLevel(), LogLine::Channel::Info);
}

TEST(LogTest, LevelNames) {
    EXPECT_EQ(Log::levelNamed("debug"), LogLine::Channel::Debug);
    EXPECT_EQ(Log::levelNamed("info"), LogLine::Channel::Info);
    EXPECT_EQ(Log::levelNamed("warning"), LogLine::Channel::Warning);
    EXPECT_EQ(Log::levelNamed("error"), LogLine::Channel::Error);
    // Names must match exactly: capitals, short forms and trailing spaces are refused.
    for (const char* bad : {"", "Debug", "warn", "verbose", "info "}) EXPECT_FALSE(Log::levelNamed(bad)) << bad;
}
