#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace sp {

/// A burst of small particles flying out of a point and fading. Every particle is derived from
/// (seed, index, age), so a burst is reproducible frame to frame.
struct ParticleBurst {
    glm::vec3 position{0.0f};
    glm::vec4 color{1.0f, 0.85f, 0.2f, 1.0f};
    float age = 0.0f;       ///< seconds since the burst started
    float duration = 1.0f;  ///< seconds until every particle has faded
    int count = 24;
    float speed = 3.0f;  ///< initial speed, world units per second
    float size = 0.15f;  ///< world units
    float gravity = 6.0f;
    std::uint32_t seed = 1;
};

/// One simulated particle: a round dot facing the camera.
struct ParticleSprite {
    glm::vec3 position{0.0f};
    float halfSize = 0.0f;  ///< world units from the centre to an edge
    glm::vec4 color{1.0f};
};

/// Appends the burst's particles as they are at its age; nothing while it has not started, has
/// ended, or has no duration.
void simulateParticles(const ParticleBurst& burst, std::vector<ParticleSprite>& out);

}  // namespace sp
