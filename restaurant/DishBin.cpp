/*
 * Empties the cook's stack while the cook stands near the bin. Every frame it measures the floor
 * distance, sets the lid, then checks two timers: one for the time stood there, one that spaces
 * the drops.
 */
#include "restaurant/DishBin.h"

#include <cstring>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/World.h"
#include "restaurant/AudioManager.h"
#include "restaurant/Food.h"
#include "restaurant/PlayerManager.h"

namespace sp {

void DishBin::onUpdate() {
    PlayerManager* pm = player.get();
    if (!pm) return;
    const float dt = world().time().deltaTime;
    const glm::vec3 d = pm->object().position() - object().position();
    const bool on = d.x * d.x + d.z * d.z <= reach * reach;
    standing_ = on ? standing_ + dt : 0.f;
    if (SceneObject* l = lid.get()) {
        const float open = on && !pm->collectedFood.empty() ? -50.f : 0.f;
        const glm::quat now = l->localRotation();
        // The rotation was read back after the last set, so a lid turned by other code fails this
        // bitwise test and is set again.
        if (lidSet_ != l || open != lidTilt_ || std::memcmp(&now, &lidRotation_, sizeof now) != 0) {
            l->setLocalEulerAngles({open, 0.f, 0.f});
            lidSet_ = l;
            lidTilt_ = open;
            lidRotation_ = l->localRotation();
        }
    }
    if (standing_ < holdSeconds || pm->collectedFood.empty()) {
        sinceDrop_ = dropEvery;  // the first dish goes at once
        return;
    }
    sinceDrop_ += dt;
    if (sinceDrop_ < dropEvery) return;
    // Any excess is dropped: with 0.05 s frames and a 0.12 s interval, a dish goes every third
    // frame.
    sinceDrop_ = 0.f;
    Ref<Food> top = pm->collectedFood.back();
    pm->collectedFood.pop_back();
    if (Food* dish = top.get()) world().destroy(dish->object());
    ++dropped_;
    PlayCue(world(), "FoodCollect");
}

}  // namespace sp
