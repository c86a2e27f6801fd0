#include "restaurant/FloatingGain.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/WorldText.h"

namespace sp {

void FloatingGain::onUpdate() {
    const float dt = world().time().deltaTime;
    age_ += dt;
    SceneObject& o = object();
    o.setPosition(o.position() + glm::vec3(0.f, riseSpeed * dt, 0.f));
    const float left = lifetime > 0.f ? std::clamp(1.f - age_ / lifetime, 0.f, 1.f) : 0.f;
    if (auto* text = o.getComponent<WorldText>()) text->color.a = left;
    if (age_ >= lifetime) world().destroy(o);
}

}  // namespace sp
