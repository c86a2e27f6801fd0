// The wall-clock pacing of repeated requests, on a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Random.h"
#include "engine/net/RetryBackoff.h"

namespace sp {
namespace {

TEST(RetryBackoff, DelaysDoubleWithJitterUpToAMinuteAndASuccessResets) {
    double now = 1000.0;
    RetryBackoff backoff([&now] { return now; }, 7);
    EXPECT_TRUE(backoff.allowed());
    // Ceiling of the n-th failure's delay: 3, 6, 12, 24, 48, then 60 for ever.
    const double ceilings[] = {3, 6, 12, 24, 48, 60, 60, 60, 60, 60, 60, 60};
    for (double ceiling : ceilings) {
        SCOPED_TRACE(ceiling);
        backoff.attempted();
        now += 0.25;  // the answer takes a moment
        backoff.failed();
        const double delay = backoff.lastDelay();
        EXPECT_GE(delay, std::max(3.0, ceiling / 2));
        EXPECT_LE(delay, ceiling);
        now += delay - 0.01;
        EXPECT_FALSE(backoff.allowed());
        now += 0.01;
        EXPECT_TRUE(backoff.allowed());
    }
    EXPECT_EQ(backoff.failuresInRow(), 12);

    backoff.attempted();
    backoff.succeeded();
    EXPECT_EQ(backoff.failuresInRow(), 0);
    // Even after a success, an attempt never follows the last one by less than 3 s.
    now += 2.9;
    EXPECT_FALSE(backoff.allowed());
    EXPECT_NEAR(backoff.secondsUntilAllowed(), 0.1, 1e-9);
    now += 0.1;
    EXPECT_TRUE(backoff.allowed());
    backoff.attempted();
    backoff.failed();
    EXPECT_DOUBLE_EQ(backoff.lastDelay(), 3.0);  // counting starts again
}

TEST(RetryBackoff, TheJitterSpreadsClientsAndLeavesTheSeededSourceAlone) {
    Random::global().reseed(42);
    const int32_t expected = Random(42).range(0, 1 << 30);
    double now = 0.0;
    std::vector<double> delays;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        RetryBackoff backoff([&now] { return now; }, seed);
        for (int i = 0; i < 5; ++i) {
            backoff.attempted();
            backoff.failed();
        }
        delays.push_back(backoff.lastDelay());
    }
    std::sort(delays.begin(), delays.end());
    EXPECT_GE(delays.front(), 24.0);
    EXPECT_LE(delays.back(), 48.0);
    EXPECT_GT(delays.back() - delays.front(), 5.0);  // twenty clients do not retry in step
    RetryBackoff unseeded;                             // seeded by the operating system
    unseeded.attempted();
    unseeded.failed();
    EXPECT_EQ(Random::global().range(0, 1 << 30), expected);
}

// Many failures in a row against a server that keeps failing, on an attempt loop as eager as
// possible (it tries whenever it is allowed): no wall-clock minute sees more than a handful.
TEST(RetryBackoff, AnEagerCallerMakesFewAttemptsAMinute) {
    double now = 0.0;
    RetryBackoff backoff([&now] { return now; }, 3);
    std::vector<double> attempts;
    for (; now < 600.0; now += 0.001) {
        if (!backoff.allowed()) continue;
        attempts.push_back(now);
        backoff.attempted();
        backoff.failed();
    }
    for (size_t i = 0; i < attempts.size(); ++i) {
        const auto inMinute = std::count_if(attempts.begin() + static_cast<long>(i), attempts.end(),
                                            [&](double t) { return t < attempts[i] + 60.0; });
        EXPECT_LE(inMinute, 6) << "from " << attempts[i] << " s";
    }
    EXPECT_GE(attempts.size(), 12u);
    EXPECT_LE(attempts.size(), 25u);
}

}  // namespace
}  // namespace sp
