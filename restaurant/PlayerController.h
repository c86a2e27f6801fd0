#pragma once
#include <glm/glm.hpp>

#include "engine/anim/AnimationParams.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/physics/CharacterCapsule.h"
#include "restaurant/Joystick.h"

namespace sp {

/// Walks the character along the joystick's direction at a fixed speed (any push gives full
/// speed), turns it to face the way it walks, applies gravity and drives the "Run" parameter.
/// On the ground it steers; in the air it keeps its horizontal velocity and falls ever faster.
/// Screen right is world +X, screen up is world +Z.
class PlayerController : public Component {
  public:
    Ref<Joystick> joystick;
    Ref<CharacterCapsule> controller;
    Ref<AnimationParams> anim;
    float speed = 5.f;             ///< units per second
    float gravity = 20.f;          ///< units per second squared
    glm::vec3 moveDirection{0.f};  ///< current velocity, kept from frame to frame

    /// Pushes the character 2.5 units along world +X in one capsule move (a wall may stop it).
    void SidePos();

    static const MethodTable<PlayerController>& methods() {
        static const MethodTable<PlayerController> table{{"SidePos", &PlayerController::SidePos}};
        return table;
    }
    void visitRefs(RefVisitor& v) override {
        v(joystick);
        v(controller);
        v(anim);
    }

  protected:
    void onUpdate() override;
};

}  // namespace sp
