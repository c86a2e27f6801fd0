/*
 * Implements a seeded generator whose four state words are filled by splitmix and advanced by
 * next(). The integer, float and double draws all take their bits from next(), so the order of
 * calls decides what each one returns.
 */
#include "engine/core/Random.h"

namespace sp {
namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// k must lie between 1 and 63, since shifting by 64 is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::reseed(uint64_t seed) {
    seed_ = seed;
    uint64_t x = seed;
    // Each splitmix call advances x, so the four words differ and cannot all be zero, a state
    // next() would never leave.
    for (auto& s : s_) s = splitmix(x);
}

uint64_t Random::next() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int32_t Random::range(int32_t lo, int32_t hiExclusive) {
    if (hiExclusive <= lo) return lo;
    // Widened to 64 bits because the difference of two int32 values can overflow 32 bits.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hiExclusive) - lo);
    // Rejection sampling keeps the draw exactly uniform.
    const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t r;
    // The limit is a multiple of span: for span 10 it ends in 610, and the few values from there
    // up are redrawn.
    do { r = next(); } while (r >= limit);
    return static_cast<int32_t>(static_cast<int64_t>(lo) + static_cast<int64_t>(r % span));
}

float Random::range(float lo, float hi) {
    // 24 bits over [0, 2^24] inclusive so both ends can come out.
    const uint64_t r = next() % ((1ull << 24) + 1);
    const float f = static_cast<float>(r) / static_cast<float>(1 << 24);
    return lo + (hi - lo) * f;
}

// Keeps the top 53 bits and divides by 2^53, so the largest result stays just below 1.
double Random::unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

Random& Random::global() {
    static Random r(1);
    return r;
}

}  // namespace sp
