#include "engine/anim/ParticleBurst.h"

#include <cmath>

namespace sp {
namespace {

// Deterministic per-particle numbers in [0, 1) from the burst's seed and the particle index.
float particleHash(std::uint32_t seed, std::uint32_t index, std::uint32_t channel) {
    std::uint32_t h = seed * 0x9E3779B9u ^ (index * 0x85EBCA6Bu) ^ (channel * 0xC2B2AE35u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

}  // namespace

void simulateParticles(const ParticleBurst& b, std::vector<ParticleSprite>& out) {
    if (b.duration <= 0.0f || b.age < 0.0f || b.age > b.duration) return;
    const float t = b.age;
    const float life = b.age / b.duration;
    for (int i = 0; i < b.count; ++i) {
        const auto idx = static_cast<std::uint32_t>(i);
        // Each particle leaves in its own direction, more or less upwards, then falls.
        const float yaw = particleHash(b.seed, idx, 0) * 6.2831853f;
        const float lift = 0.35f + 0.65f * particleHash(b.seed, idx, 1);
        const float speed = b.speed * (0.55f + 0.45f * particleHash(b.seed, idx, 2));
        const glm::vec3 dir = glm::normalize(
            glm::vec3(std::cos(yaw) * (1.0f - lift * 0.5f), lift, std::sin(yaw) * (1.0f - lift * 0.5f)));
        const glm::vec3 p = b.position + dir * speed * t + glm::vec3(0, -0.5f * b.gravity * t * t, 0);
        // Shrinks and fades towards the end of the burst.
        const float size = b.size * (0.6f + 0.6f * particleHash(b.seed, idx, 3)) * (1.0f - 0.5f * life);
        const float tint = 0.85f + 0.3f * particleHash(b.seed, idx, 4);
        const glm::vec4 c(glm::min(glm::vec3(b.color) * tint, glm::vec3(1)), b.color.a * (1.0f - life * life));
        out.push_back(ParticleSprite{p, size, c});
    }
}

}  // namespace sp
