#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/physics/ColliderShape.h"

namespace sp {

class PhysicsSystem;

/// Base of every collider: a volume on its object, either solid (the character capsule is stopped
/// by it) or a trigger volume (contacts are reported, nothing is stopped).
///
/// Switch a collider on and off with setEnabled(); a collider that is off, or whose object is
/// inactive, takes part in nothing. The volume follows its object's world position, yaw and
/// scale; `center` is an offset in the object's local space.
class Collider : public Component {
  public:
    Collider() = default;
    Collider(const Collider& other);

    bool isTrigger = false;
    glm::vec3 center{0.f};

    /// The volume in world space, from the object's current transform.
    WorldShape worldShape() const;
    /// The world-space axis-aligned bounds of the volume.
    Aabb worldBounds() const { return worldShape().bounds(); }
    /// The volume in world space for a given world matrix of the object.
    virtual WorldShape shapeFromMatrix(const glm::mat4& world) const = 0;

    /// The collider's own size values (for the physics system's change test).
    virtual glm::vec4 shapeParams() const = 0;

  protected:
    void onEnabled() override;
    void onDisabled() override;

  private:
    friend class PhysicsSystem;
    int32_t physicsIndex_ = -1;  ///< place in the physics system's list while registered
    int32_t stepEntry_ = -1;     ///< place in the last step's entry table
    // The last step's state: the volume and what it was computed from (for root objects the
    // physics system reuses it while none of that changed).
    bool hasLastShape_ = false;
    bool lastTrigger_ = false;
    bool lastWasRoot_ = false;
    bool inRestingGrid_ = false;
    glm::vec3 lastPosition_{0.f};
    glm::quat lastRotation_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 lastScale_{1.f};
    glm::vec3 lastCenter_{0.f};
    glm::vec4 lastParams_{0.f};
    float lastInvCell_ = 0.f;
    int lastCells_[4] = {0, 0, 0, 0};
    uint32_t colliderSlot_ = 0;  ///< handle slots, cached while registered
    uint32_t objectSlot_ = 0;
    WorldShape lastShape_;
    Aabb lastBox_;
};

}  // namespace sp
