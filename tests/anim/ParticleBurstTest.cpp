#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/ParticleBurst.h"

namespace sp {
namespace {

std::vector<ParticleSprite> simulated(const ParticleBurst& burst) {
    std::vector<ParticleSprite> out;
    simulateParticles(burst, out);
    return out;
}

// A burst draws its particles only from its start to its end, and nothing without a duration.
TEST(ParticleBurst, DrawsOnlyBetweenItsStartAndItsEnd) {
    const struct {
        float age, duration;
        size_t particles;
    } cases[] = {
        {-0.01f, 1.f, 0}, {0.f, 1.f, 24}, {0.5f, 1.f, 24}, {1.f, 1.f, 24}, {1.01f, 1.f, 0}, {0.f, 0.f, 0}, {0.f, -1.f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "age " << c.age << ", duration " << c.duration);
        ParticleBurst burst;
        burst.age = c.age;
        burst.duration = c.duration;
        EXPECT_EQ(simulated(burst).size(), c.particles);
    }
}

// Every particle follows from (seed, index, age): the same burst gives the same particles, another
// seed other ones; they start at the burst's point, opaque, and fade as it ages.
TEST(ParticleBurst, IsReproducibleFromItsSeedAndFades) {
    ParticleBurst burst;
    burst.position = {1.f, 2.f, 3.f};
    burst.count = 8;
    for (const ParticleSprite& p : simulated(burst)) {
        EXPECT_EQ(p.position, burst.position);
        EXPECT_FLOAT_EQ(p.color.a, 1.f);
    }
    burst.age = 0.4f;
    const auto a = simulated(burst), b = simulated(burst);
    ParticleBurst other = burst;
    other.seed = 2;
    const auto o = simulated(other);
    ASSERT_EQ(a.size(), 8u);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(a[i].color, b[i].color);
        EXPECT_NE(a[i].position, o[i].position);
        EXPECT_LT(a[i].color.a, 1.f);
        EXPECT_GT(a[i].halfSize, 0.f);
    }
}

}  // namespace
}  // namespace sp
