#pragma once
#include <chrono>
#include <cstdint>

namespace sp {

/// Holds the windowed loop to a frame rate when the swap does not wait for the display (a
/// virtual display, a driver with vsync off): the loop calls `wait` once per frame and sleeps
/// until the frame's slot on a fixed schedule. The schedule advances by one period per frame, so
/// a sleep that wakes late takes nothing from the average: the next wait is that much shorter.
/// A frame later than one whole period (a hitch, a pause, a display slower than the target)
/// starts the schedule afresh from now instead of rushing frames to catch up.
///
/// Where the swap does wait for the display, frames arrive at the display's rate and the pacer,
/// set a little faster, finds every slot already passed and never sleeps.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    /// The rate the windowed loop holds: the display's refresh rate when the system reports one
    /// (whole hertz, 0 when unknown), else 60, plus half a hertz: a reported rate is rounded, and
    /// a pacer slower than the display's true refresh would now and then hold a frame past one.
    static double targetFor(int displayHz);

    explicit FramePacer(double framesPerSecond);

    double framesPerSecond() const { return fps_; }
    /// Sleeps until the next frame's slot; the first call only starts the schedule.
    void wait();
    /// Starts the schedule afresh at the next wait (after the loop stood still).
    void restart() { started_ = false; }
    /// Frames that found their slot already passed (no sleep), since construction.
    std::int64_t lateFrames() const { return late_; }
    /// Frames counted by wait, since construction.
    std::int64_t frames() const { return frames_; }

private:
    double fps_;
    Clock::duration period_;
    Clock::time_point next_{};
    bool started_ = false;
    std::int64_t late_ = 0;
    std::int64_t frames_ = 0;
};

}  // namespace sp
