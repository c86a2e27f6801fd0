// The windowed loop's pacer: its target rate, its schedule after late frames, and the rate it
// holds over a run. Rates are measured over the wall clock with a tolerance; where a busy
// machine could keep this thread from running, only what no load can cause is asserted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "engine/platform/sdl2/FramePacer.h"

namespace sp {
namespace {

using Clock = std::chrono::steady_clock;

/// Nanoseconds this thread has waited on a run queue so far (-1 when /proc does not say).
long long runQueueWait() {
    std::ifstream in("/proc/thread-self/schedstat");
    long long running = 0, waiting = -1;
    in >> running >> waiting;
    return waiting;
}

TEST(FramePacer, TargetsTheDisplaysRateOr60WithHalfAHertzOfHeadroom) {
    const struct {
        int displayHz;
        double target;
    } cases[] = {
        {0, 60.5},    // not reported (a virtual display, the offscreen driver)
        {60, 60.5},   // a 59.94 Hz panel reports 60, so does a 60.3 Hz one
        {75, 75.5},
        {144, 144.5},
        {12, 60.5},   // not a believable display rate
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(FramePacer::targetFor(c.displayHz), c.target) << c.displayHz;
    EXPECT_DOUBLE_EQ(FramePacer(0.0).framesPerSecond(), 1.0);
    EXPECT_DOUBLE_EQ(FramePacer(1e6).framesPerSecond(), 1000.0);
}

// Frames that cost nothing: the pacer alone sets the rate. 2 s at 60.5 a second.
TEST(FramePacer, HoldsItsRateOverARunWithoutDrift) {
    FramePacer pacer(60.5);
    const long long waitedBefore = runQueueWait();
    pacer.wait();  // starts the schedule
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(2)) pacer.wait();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double fps = static_cast<double>(pacer.frames()) / seconds;
    const long long waited = runQueueWait() - waitedBefore;
    std::printf("%lld frames in %.3f s: %.2f a second, %lld late; waited %.1f ms to run\n",
                static_cast<long long>(pacer.frames()), seconds, fps, static_cast<long long>(pacer.lateFrames()),
                static_cast<double>(waited) * 1e-6);
    // Never above: the schedule does not run ahead, whatever the load.
    EXPECT_LE(fps, 60.5 * 1.05);
    // Below only when this thread was kept from running (each sleep that wakes late is made up by
    // the next one, so wake-up delays alone cost nothing).
    if (waitedBefore >= 0 && waited < 50'000'000) {
        EXPECT_GE(fps, 60.5 * 0.95);
    }
}

// A hitch longer than a period starts the schedule afresh: the frames after it get their whole
// period instead of rushing to catch up. A frame late by less than a period keeps the schedule,
// so the next one waits less. Periods of 0.1 s keep a busy machine's scheduling out of it; what
// only a thread kept from running could upset is asserted only when it was not.
TEST(FramePacer, StartsAfreshAfterAHitchAndCatchesUpAShortDelay) {
    FramePacer pacer(10.0);
    const long long waitedBefore = runQueueWait();
    const auto ranFreely = [&] { return waitedBefore >= 0 && runQueueWait() - waitedBefore < 20'000'000; };
    pacer.wait();
    pacer.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(450));  // a hitch of four and a half periods
    pacer.wait();
    EXPECT_GE(pacer.lateFrames(), 1);
    const auto afterHitch = Clock::now();
    const auto lateAfterHitch = pacer.lateFrames();
    pacer.wait();
    pacer.wait();
    // Two whole periods (sleeping can only take longer), not the hitch's frames made up at once.
    EXPECT_GE(Clock::now() - afterHitch, std::chrono::milliseconds(195));
    if (ranFreely()) {
        EXPECT_EQ(pacer.lateFrames(), lateAfterHitch) << "the frames after a hitch were rushed";
    }

    // 50 ms of extra work in one frame: that frame's slot is passed, the next slot stands.
    const auto lateBefore = pacer.lateFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto late = Clock::now();
    pacer.wait();
    EXPECT_EQ(pacer.lateFrames(), lateBefore + 1);
    pacer.wait();
    // The next slot was a period after the missed one: about 50 ms from the late frame; a
    // schedule shifted by the delay would wait a whole period.
    const auto gap = Clock::now() - late;
    if (ranFreely()) {
        EXPECT_LT(gap, std::chrono::milliseconds(90));
    }
    const auto lateBeforeRestart = pacer.lateFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pacer.restart();
    pacer.wait();  // starts again: neither late nor counted
    EXPECT_EQ(pacer.lateFrames(), lateBeforeRestart);
}

}  // namespace
}  // namespace sp
