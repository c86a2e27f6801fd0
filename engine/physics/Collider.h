#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/physics/ColliderShape.h"
#include "engine/physics/ColliderValue.h"

namespace sp {

class PhysicsSystem;

/// Base of every collider: a volume on its object, either solid (the character capsule is stopped
/// by it) or a trigger volume (contacts are reported, nothing is stopped).
///
/// Switch a collider on and off with setEnabled(); a collider that is off, or whose object is
/// inactive, takes part in nothing. The volume follows its object's world position, yaw and
/// scale; `center` is an offset in the object's local space. The settings (these and the shapes'
/// sizes) are ColliderValues: the physics system hears of their writes and of its object's
/// transform changes, and looks again only at colliders that changed.
class Collider : public Component {
  public:
    Collider() = default;
    Collider(const Collider& other);

    ColliderValue<bool> isTrigger{this, false};
    ColliderValue<glm::vec3> center{this, glm::vec3(0.f)};

    /// Contact filter, the way physics engines filter by layer: the kind of volume this collider
    /// is (0 .. 31) and the kinds it meets (bit k set: meets kind k). Two colliders meet only when
    /// each one's `meets` holds the other's `layer`; a pair the filter rules out is never searched
    /// for, so it costs nothing. By default a collider is of kind 0 and meets every kind.
    ColliderValue<uint8_t> layer{this, 0};
    ColliderValue<uint32_t> meets{this, ~0u};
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

  protected:
    void onEnabled() override;
    void onDisabled() override;

  private:
    friend class PhysicsSystem;
    template <class T>
    friend class ColliderValue;
    /// A setting was written: the physics system (while registered) looks at it at its next step.
    void valuesChanged();

    PhysicsSystem* physics_ = nullptr;  ///< the system it is registered with, or null
    Collider* nextOnObject_ = nullptr;  ///< the next registered collider of the same object
    int32_t physicsIndex_ = -1;  ///< place in the physics system's list while registered
    int32_t stepEntry_ = -1;     ///< place in the last step's entry table
    int32_t recheckIndex_ = -1;  ///< place in the list of colliders to look at next step, or -1
    uint32_t colliderSlot_ = 0;  ///< handle slots (and the collider's generation), cached while registered
    uint32_t colliderGen_ = 0;
    uint32_t objectSlot_ = 0;
};

template <class T>
ColliderValue<T>& ColliderValue<T>::operator=(const T& value) {
    if (std::memcmp(&value_, &value, sizeof(T)) != 0) {
        value_ = value;
        owner_->valuesChanged();
    }
    return *this;
}

}  // namespace sp
