#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <random>

namespace sp {

/// Paces the repeats of a request that keeps failing, in wall-clock time, so that many clients
/// retrying at once do not hold a failing server down:
///  - an attempt never follows the previous one by less than kMinSeconds;
///  - after the n-th failure in a row the next attempt waits a delay drawn between half and all of
///    min(kMaxSeconds, kMinSeconds * 2^(n-1)), and never less than kMinSeconds (exponential back-off
///    with jitter, so clients that failed together spread out);
///  - a success starts the count again.
/// The jitter comes from a generator of its own (seeded from the operating system unless a seed is
/// given), never from the game's seeded source, so seeded runs draw the same numbers with or without
/// a network. The clock is injected: seconds on any monotonic scale.
class RetryBackoff {
public:
    using WallClock = std::function<double()>;
    static constexpr double kMinSeconds = 3.0;
    static constexpr double kMaxSeconds = 60.0;

    /// clock: the wall clock (steadySeconds when empty); jitterSeed: the jitter generator's seed.
    explicit RetryBackoff(WallClock clock = {}, std::optional<std::uint64_t> jitterSeed = std::nullopt);

    /// An attempt starts now.
    void attempted();
    /// The attempt failed (now): the next one waits for the back-off.
    void failed();
    /// The attempt succeeded: the failure count starts again.
    void succeeded();

    /// Whether an attempt may start now.
    bool allowed() const;
    /// Seconds until an attempt may start (0 when it may now).
    double secondsUntilAllowed() const;
    /// Failures in a row since the last success.
    int failuresInRow() const { return failures_; }
    /// The delay drawn at the last failure (0 before any).
    double lastDelay() const { return lastDelay_; }

    /// Seconds of the system's monotonic clock.
    static double steadySeconds();

private:
    double now() const;

    WallClock clock_;
    std::mt19937_64 jitter_;
    int failures_ = 0;
    std::optional<double> lastAttempt_;
    std::optional<double> notBefore_;
    double lastDelay_ = 0.0;
};

}  // namespace sp
