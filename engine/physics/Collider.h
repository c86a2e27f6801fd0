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

    /// Contact filter, the way physics engines filter by layer: the kind of volume this collider
    /// is (0 .. 31) and the kinds it meets (bit k set: meets kind k). Two colliders meet only when
    /// each one's `meets` holds the other's `layer`; a pair the filter rules out is never searched
    /// for, so it costs nothing. By default a collider is of kind 0 and meets every kind.
    uint8_t layer = 0;
    uint32_t meets = ~0u;
    /// The bit of a kind in a `meets` mask.
    static constexpr uint32_t bit(int kind) { return kind >= 0 && kind < 32 ? 1u << kind : 0u; }
    /// Whether the two filters let the colliders meet (both ways).
    static bool filtersMeet(uint8_t layerA, uint32_t meetsA, uint8_t layerB, uint32_t meetsB) {
        return (meetsA & bit(layerB)) != 0 && (meetsB & bit(layerA)) != 0;
    }
    bool meetsCollider(const Collider& other) const { return filtersMeet(layer, meets, other.layer, other.meets); }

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
    uint32_t colliderSlot_ = 0;  ///< handle slots, cached while registered
    uint32_t objectSlot_ = 0;
    uint32_t shapeTransformVersion_ = 0;  ///< the object's transformVersion() when the kept shape was made
};

}  // namespace sp
