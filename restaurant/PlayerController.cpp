#include "restaurant/PlayerController.h"

#include <cmath>

#include "engine/core/GameTime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "restaurant/Table.h"

namespace sp {

namespace {
constexpr float kNonZeroSq = 1e-10f;
}  // namespace

glm::vec3 PlayerController::seatPushOut(const glm::vec3& at) const {
    glm::vec3 push(0.f);
    world().forEachActive<Table>([&](Table* t) {
        const SceneObject* chair = t->chairTransform.get();
        // Only a seat with a guest on it: the bills a guest leaves land round the empty chair,
        // where the cook walks to collect them.
        if (!t->isCustomerSit || !chair || !chair->activeInHierarchy()) return;
        const float clearance = seatClearance;
        // The chair's own place (where its guest sits), read as the guests read it: a value made
        // the same way in every build, so the cook's walk stays the same to the last bit.
        const glm::vec3 seat = chair->position();
        const glm::vec2 d(at.x + push.x - seat.x, at.z + push.z - seat.z);
        const float len = std::sqrt(glm::dot(d, d));
        if (clearance <= 0.f || len >= clearance) return;
        // Straight over the seat's centre: out towards the table's front, where the cook serves.
        const glm::vec2 out = len > 1e-4f ? d / len : glm::vec2(0.f, -1.f);
        push.x += out.x * (clearance - len);
        push.z += out.y * (clearance - len);
    });
    return push;
}

void PlayerController::SidePos() {
    if (auto* capsule = controller.get()) capsule->move({2.5f, 0.f, 0.f});
}

void PlayerController::onUpdate() {
    CharacterCapsule* capsule = controller.get();
    if (!capsule) return;
    const Joystick* stick = joystick.get();
    const glm::vec2 d = stick ? stick->direction : glm::vec2(0.f);
    const float dt = time().deltaTime;

    if (capsule->isGrounded()) {
        moveDirection = glm::vec3(d.x, 0.f, d.y);
        if (glm::dot(moveDirection, moveDirection) >= kNonZeroSq) object().lookAlong(moveDirection);
        moveDirection *= speed;
    }
    moveDirection.y -= gravity * dt;
    glm::vec3 step = moveDirection * dt;
    // One move for the step and the way out of a chair, so walls still hold and the ground
    // contact of the step is kept.
    step += seatPushOut(object().position() + glm::vec3(step.x, 0.f, step.z));
    capsule->move(step);

    if (auto* a = anim.get()) a->setBool("Run", glm::dot(d, d) >= kNonZeroSq);
}

}  // namespace sp
