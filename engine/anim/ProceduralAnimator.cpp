#include "engine/anim/ProceduralAnimator.h"

#include <cmath>
#include <cstring>

#include "engine/core/World.h"

namespace sp {
void ProceduralAnimator::swing(SceneObject* limb, Swing& memo, float degrees) {
    if (!limb) return;
    if (!memo.known || std::memcmp(&memo.degrees, &degrees, sizeof degrees) != 0) {
        memo.rotation = quatFromEuler({degrees, 0.f, 0.f});
        memo.degrees = degrees;
        memo.known = true;
    }
    limb->setLocalRotation(memo.rotation);
}

void ProceduralAnimator::onUpdate() {
    // A pose is only ever looked at: with nothing shown the limbs stay as they are.
    if (!world().visualsWanted()) return;
    const AnimationParams* p = params.get();
    SceneObject* body = figure.get();
    if (!p || !body) return;
    const float dt = time().deltaTime;
    const bool moving = p->getBool("Run") || p->getBool("isWalking");
    const bool eating = p->getBool("isEating");
    const bool victory = p->getBool("isVictory");
    phase_ += dt * (moving ? strideRate : 3.f);
    if (phase_ > 1000.f) phase_ = std::fmod(phase_, 6.2831853f);
    const float s = std::sin(phase_);

    // The hop lasts victorySeconds from when the flag is set; a figure still flagged after that
    // walks like any other (seen from above, arms held up while walking read as reaching out).
    victoryTime_ = victory ? victoryTime_ + dt : 0.f;
    const bool cheering = victory && victoryTime_ <= victorySeconds;

    glm::vec3 bodyPos(0.f);
    float leg = 0.f, arm = 0.f, armR = 0.f;
    if (cheering) {
        // A happy hop with both arms up.
        bodyPos.y = 0.25f * std::fabs(std::sin(phase_ * 2.5f));
        arm = armR = -150.f;
        leg = 0.f;
    } else if (moving) {
        // A short stride under the body, each arm swinging at the side with the other leg: seen
        // from above, nothing reaches out ahead of the figure or sprawls sideways.
        bodyPos.y = 0.04f * std::fabs(s);
        leg = 20.f * s;
        arm = -12.f * s;
        armR = 12.f * s;
    } else if (sitsWhenIdle) {
        bodyPos.y = -0.45f;
        leg = -85.f;
        arm = armR = eating ? -45.f + 20.f * std::sin(phase_ * 3.f) : -10.f;
        if (eating) armR = -45.f - 20.f * std::sin(phase_ * 3.f);
    }
    body->setLocalPosition(bodyPos);
    swing(leftLeg.get(), leftLeg_, leg);
    swing(rightLeg.get(), rightLeg_, sitsWhenIdle && !moving && !cheering ? leg : -leg);
    swing(leftArm.get(), leftArm_, arm);
    swing(rightArm.get(), rightArm_, armR);
}

}  // namespace sp
