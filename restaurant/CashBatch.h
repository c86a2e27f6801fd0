#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"

namespace sp {

/// A cash pile left by a customer: its four bills (children of the pile) burst out when the pile
/// starts, each jumping to its own corner down to local height -0.462 while spinning for ever.
/// A bill becomes collectable (its box collider comes on) when its jump ends. The pile removes
/// itself in the first frame in which it has no children left.
class CashBatch : public Component {
  public:
    std::vector<Ref<GameObject>> money;  ///< the four bills
    float val = 0.f;                     ///< outward move along x and z, local units
    float jumpPower = 0.f;               ///< jump height
    float duration = 0.f;                ///< jump duration, seconds
    float durationRot = 0.f;             ///< twice the duration of one spin, seconds

    /// Starts bill `index`'s jump to the local position vec and its endless spin towards the
    /// world Euler angles rotVec (degrees, every degree counted).
    void JumpAndRotate(int32_t index, glm::vec3 vec, glm::vec3 rotVec);

    static constexpr float kLandingHeight = -0.462f;

    void visitRefs(RefVisitor& v) override { v(money); }

  protected:
    void onStart() override;
    void onUpdate() override;
};

}  // namespace sp
