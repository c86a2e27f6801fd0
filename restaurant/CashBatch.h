#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"

namespace sp {

/// A cash pile left by a customer: its four bills (children of the pile) burst out when the pile
/// starts, each jumping to its own corner down to local height -0.462 while spinning for ever.
/// A bill becomes collectable (its box collider comes on) when its jump ends. The pile removes
/// itself in the first frame in which it has no children left (bills put away by a CashStack leave
/// it too).
///
/// The spin turns what is drawn of a bill (its first child, the note), not the bill itself: the
/// bill and its collectable volume stay upright and still, so a landed bill is a resting volume
/// for physics. Headless (the world's visualsWanted() off) nothing of the spin is seen, and the
/// note is not turned at all. A bill with nothing under it turns as a whole, windowed or not
/// (then its volume turns with it).
class CashBatch : public Component {
  public:
    std::vector<Ref<SceneObject>> money;  ///< the four bills
    float val = 0.f;                     ///< outward move along x and z, local units
    float jumpPower = 0.f;               ///< jump height
    float duration = 0.f;                ///< jump duration, seconds
    float durationRot = 0.f;             ///< twice the duration of one spin, seconds
    /// Scene data: below 0 (the default) the bills lie on their own as said above; else each
    /// landed bill joins the CashStack of the pile's spot, which puts bills away after they have
    /// lain this many seconds with no player near (and brings them back when one comes).
    float stackAfter = -1.f;

    /// Starts bill `index`'s jump to the local position vec and its endless spin towards the
    /// world Euler angles rotVec (degrees, every degree counted).
    void JumpAndRotate(int32_t index, glm::vec3 vec, glm::vec3 rotVec);

    static constexpr float kLandingHeight = -0.462f;

    /// What the spin of `bill` turns: its first child when it has one, else the bill itself.
    static SceneObject& spinTargetOf(SceneObject& bill);
    /// Starts the endless spin of `bill` towards the world Euler angles `spin` (degrees), one spin
    /// lasting `seconds` (see above: nothing is started when only the eye would see it).
    static void startSpin(World& world, SceneObject& bill, const glm::vec3& spin, float seconds);
    /// Stops the spin of `bill` and sets what it turned upright (local rotation none) again.
    static void stopSpin(World& world, SceneObject& bill);

    void visitRefs(RefVisitor& v) override { v(money); }

  protected:
    void onStart() override;
    /// A bill's jump has ended: it becomes collectable (and joins its spot's stack).
    void landed(SceneObject& bill, const glm::vec3& spin);
    void onUpdate() override;
};

}  // namespace sp
