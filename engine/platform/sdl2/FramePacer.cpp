#include "engine/platform/sdl2/FramePacer.h"

#include <algorithm>
#include <thread>

namespace sp {

double FramePacer::targetFor(int displayHz) {
    // Below 30 Hz a report is more likely wrong than a display: 60 then.
    const int hz = displayHz >= 30 ? displayHz : 60;
    return hz + 0.5;
}

FramePacer::FramePacer(double framesPerSecond)
    : fps_(std::clamp(framesPerSecond, 1.0, 1000.0)),
      period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps_))) {}

void FramePacer::wait() {
    const Clock::time_point now = Clock::now();
    if (!started_) {
        started_ = true;
        next_ = now + period_;
        return;
    }
    ++frames_;
    if (now >= next_) {
        ++late_;
        // Up to one period behind, the schedule stands and the next frames catch up; further
        // behind, it starts again from now.
        next_ = now - next_ > period_ ? now + period_ : next_ + period_;
        return;
    }
    // A deadline, not a duration: waking late shortens the next wait rather than shifting
    // every later frame.
    std::this_thread::sleep_until(next_);
    next_ += period_;
}

}  // namespace sp
