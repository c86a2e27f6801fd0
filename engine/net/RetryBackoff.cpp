/*
 * Turns a run of failures into a waiting time: attempted() and failed() each stamp the clock, and
 * secondsUntilAllowed() returns the longer of the waits that follow from the two stamps.
 */
#include "engine/net/RetryBackoff.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sp {

RetryBackoff::RetryBackoff(WallClock clock, std::optional<std::uint64_t> jitterSeed) : clock_(std::move(clock)) {
    if (jitterSeed) {
        jitter_.seed(*jitterSeed);
    } else {
        std::random_device device;
        jitter_.seed((static_cast<std::uint64_t>(device()) << 32) ^ device());
    }
}

double RetryBackoff::steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double RetryBackoff::now() const { return clock_ ? clock_() : steadySeconds(); }

void RetryBackoff::attempted() { lastAttempt_ = now(); }

void RetryBackoff::failed() {
    ++failures_;
    // The third failure gives 3 * 4 = 12 s, the sixth 96 s cut to 60; past that the cap decides,
    // so the exponent can stop at 30.
    const double ceiling = std::min(kMaxSeconds, kMinSeconds * std::pow(2.0, std::min(failures_ - 1, 30)));
    // A uniform draw from [0, 1) out of the top 53 bits.
    const double u = static_cast<double>(jitter_() >> 11) * 0x1.0p-53;
    // A first failure draws 1.5 to 3 s, which the floor lifts to 3.
    lastDelay_ = std::max(kMinSeconds, ceiling * (0.5 + 0.5 * u));
    notBefore_ = now() + lastDelay_;
}

// lastAttempt_ stays, so the minimum spacing holds even after a success.
void RetryBackoff::succeeded() {
    failures_ = 0;
    notBefore_.reset();
}

double RetryBackoff::secondsUntilAllowed() const {
    const double t = now();
    double wait = 0.0;
    if (lastAttempt_) wait = std::max(wait, *lastAttempt_ + kMinSeconds - t);
    if (notBefore_) wait = std::max(wait, *notBefore_ - t);
    return wait;
}

bool RetryBackoff::allowed() const { return secondsUntilAllowed() <= 0.0; }

}  // namespace sp
