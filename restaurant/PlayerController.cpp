#include "restaurant/PlayerController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/GameTime.h"

namespace sp {

namespace {
constexpr float kNonZeroSq = 1e-10f;
}  // namespace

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
    capsule->move(moveDirection * dt);

    if (auto* a = anim.get()) a->setBool("Run", glm::dot(d, d) >= kNonZeroSq);
}

}  // namespace sp
