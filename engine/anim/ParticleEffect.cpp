/*
 * Keeps a start time and a seed and rebuilds the burst from them whenever it is asked for, so no
 * particle state is stepped from frame to frame.
 */
#include "engine/anim/ParticleEffect.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace sp {

void ParticleEffect::play() {
    startedAt_ = world().time().time;
    ++plays_;
    seed_ = static_cast<uint32_t>(world().random().next());
}

float ParticleEffect::age() const {
    if (startedAt_ < 0.0) return -1.f;
    return static_cast<float>(world().time().time - startedAt_);
}

bool ParticleEffect::isPlaying() const {
    const float a = age();
    // The age is -1 before the first play(), so the lower bound also rejects an effect never
    // started.
    return a >= 0.f && a < duration;
}

ParticleBurst ParticleEffect::burst() const {
    ParticleBurst p;
    p.position = object().position();
    p.color = color;
    p.age = age();
    p.duration = duration;
    p.count = count;
    p.speed = speed;
    p.size = size;
    p.seed = seed_;
    return p;
}

void ParticleEffect::simulate(std::vector<ParticleSprite>& out) const {
    if (isPlaying()) simulateParticles(burst(), out);
}

}  // namespace sp
