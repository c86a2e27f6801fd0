/*
 * After the frame's updates, picks a point to view, offsets it by height and distance, holds that
 * goal inside the bounds and springs towards it. The spring's velocity carries over between
 * frames.
 */
#include "restaurant/CameraFollow.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/GameTime.h"
#include "engine/render/MainCamera.h"

namespace sp {

glm::vec3 CameraFollow::smoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& vel,
                                   float smoothTime, float dt) {
    const float s = std::max(0.0001f, smoothTime);
    const float omega = 2.f / s;
    const float x = omega * dt;
    // Approximates exp(-x) with a polynomial, so the step stays stable for long frames.
    const float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const glm::vec3 change = current - target;
    const glm::vec3 temp = (vel + omega * change) * dt;
    vel = (vel - omega * temp) * e;
    glm::vec3 next = target + (change + temp) * e;
    // A positive dot product means next lies beyond the target as seen from current.
    if (glm::dot(target - current, next - target) > 0.f) {  // passed the target: stop on it
        next = target;
        vel = glm::vec3(0.f);
    }
    return next;
}

void CameraFollow::lookAt(const glm::vec3& point, float seconds) {
    look_ = point;
    lookLeft_ = seconds;
}

void CameraFollow::onLateUpdate() {
    const SceneObject* target = camTarget.get();
    if (!target) return;
    glm::vec3 t = target->position();
    if (!started_) {
        started_ = true;
        start_ = t;
    }
    if (hasOpeningLook) {
        if (glm::distance(t, start_) > 0.5f) hasOpeningLook = false;  // the player took over
        else t += openingShare * glm::vec3(openingLook.x - t.x, 0.f, openingLook.z - t.z);
    }
    if (lookLeft_ > 0.f) {
        lookLeft_ -= time().deltaTime;
        // Replaces the opening shift while the timed look runs, but keeps the target's height.
        t = glm::vec3(look_.x, t.y, look_.z);
    }
    glm::vec3 goal(t.x, t.y + height, t.z - distance);
    SceneObject& self = object();
    if (!bounds.empty()) {
        if (const auto* main = self.getComponent<MainCamera>()) {
            goal = bounds.clamp(main->camera(), goal);
            // The first bounded frame jumps to the goal, as springing would show the camera
            // gliding in from its scene position.
            if (!placed_) {
                placed_ = true;
                self.setPosition(goal);
                return;
            }
        }
    }
    self.setPosition(smoothDamp(self.position(), goal, velocity, smoothness, time().deltaTime));
}

}  // namespace sp
