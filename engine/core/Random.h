#pragma once
#include <cstdint>

namespace sp {

/// The seeded random source (xoshiro256**). Every random draw of the game goes through one of
/// these, so the same seed gives the same run on every platform.
class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint64_t seed() const { return seed_; }

    uint64_t next();
    /// Uniform integer in [lo, hiExclusive); returns lo when the range is empty.
    int32_t range(int32_t lo, int32_t hiExclusive);
    /// Uniform float in [lo, hi], both ends included.
    float range(float lo, float hi);
    /// Uniform double in [0, 1).
    double unit();

    /// The process-wide source, reseeded by the app from --seed.
    static Random& global();

private:
    uint64_t seed_ = 1;
    uint64_t s_[4] = {};
};

}  // namespace sp
