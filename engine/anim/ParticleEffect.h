#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/ParticleBurst.h"
#include "engine/core/Component.h"

namespace sp {

/// A burst of particles at its object: started by code, simulated for drawing while it runs.
class ParticleEffect : public Component {
public:
    glm::vec4 color{1.f, 0.85f, 0.25f, 1.f};
    float duration = 1.2f;  ///< seconds
    int count = 28;
    float speed = 4.f;
    float size = 0.18f;

    /// Starts (or restarts) the burst.
    void play();
    bool isPlaying() const;
    /// Seconds since the burst started (game time); negative when never started.
    float age() const;
    int plays() const { return plays_; }
    uint32_t seed() const { return seed_; }

    /// The running burst as it stands now, at the object's position.
    ParticleBurst burst() const;
    /// Appends this frame's particles (none unless playing).
    void simulate(std::vector<ParticleSprite>& out) const;

private:
    double startedAt_ = -1.0;
    int plays_ = 0;
    uint32_t seed_ = 1;
};

}  // namespace sp
