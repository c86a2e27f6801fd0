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
///
/// The cook keeps out of the seated guests and their chairs: a step that would end closer than
/// `seatClearance` to a chair with a guest on it is pushed out along the floor, in
/// the same capsule move (walls still hold), so the cook slides round the guest instead of
/// walking into it. Empty chairs stay open: the bills a guest leaves land round its chair.
class PlayerController : public Component {
  public:
    Ref<Joystick> joystick;
    Ref<CharacterCapsule> controller;
    Ref<AnimationParams> anim;
    float speed = 5.f;             ///< units per second
    float gravity = 20.f;          ///< units per second squared
    glm::vec3 moveDirection{0.f};  ///< current velocity, kept from frame to frame
    /// Least distance on the floor from the cook to an occupied chair's place (0: none): the cook
    /// touches the guest's back or side, and from behind the chair still reaches the table.
    float seatClearance = 0.55f;

    /// The push along the floor that takes a cook at `at` out of every occupied seat (zero when
    /// clear of them all). Tables not active (rooms not bought) do not count.
    glm::vec3 seatPushOut(const glm::vec3& at) const;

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
