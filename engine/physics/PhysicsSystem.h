#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/physics/ColliderShape.h"

namespace sp {

class Collider;
class World;

/// Trigger contacts between colliders, found at every fixed step (0.02 s of game time).
///
/// A pair of colliders is in contact while their volumes overlap, they sit on different objects,
/// at least one of them is a trigger and their filters let them meet (Collider::layer and
/// Collider::meets); two triggers report each other too (an item's trigger meets a shelf's trigger
/// box), two solid colliders never do. The character capsule is a solid collider here, so it meets
/// every trigger volume it walks into that its filter lets through. Pairs the filters rule out
/// are rejected before any bounds test and never become contacts.
///
/// The step itself runs no game code: it only records which contacts ended, began and went on.
/// The world then delivers them (deliverEvents, right after the step), per pair, in this order:
/// left (a contact that ended), entered (a contact that began), stayed (every contact of this
/// step, the one that just began included). Each moment goes to the components of both objects,
/// the lower collider first; every delivery checks the collider handles and the contact again, so
/// handlers may destroy objects or switch colliders off mid-delivery, and a collider or object
/// that an earlier handler took away hears nothing more. A side that never heard a contact begin
/// (it ended inside the very delivery that began it) does not hear it end. A contact ends with a
/// left moment also when one of its colliders is switched off, its object deactivated or
/// destroyed: that happens at once, from the collider's disabled moment. Inactive or dying
/// objects receive no moments themselves.
///
/// A step looks only at the colliders that changed since the last one: switched on, their settings
/// written (size, centre, trigger flag, filter) or their object's world transform changed (its own,
/// a parent's, a new parent). Colliders that stayed as they were cost nothing; contacts between
/// colliders that both stayed put carry over without being tested again (their stayed moments
/// still go out every step: a character standing still at a table still stands in it).
///
/// Moments are delivered to objects that are active and not being destroyed; during the world's
/// own teardown, still-living objects do hear the left moments of the contacts that end.
class PhysicsSystem : public EngineSystem {
  public:
    /// Adds itself to the world's systems.
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    float cellSize = 4.f;  ///< grid cell edge in world units
    /// Colliders spanning more cells than this are tested against the others directly.
    static constexpr int kMaxCells = 64;

    /// Finds this step's contacts; runs no handler.
    void fixedStep(World& world, float dt) override;
    /// Delivers the moments the last fixedStep recorded.
    void deliverEvents(World& world) override;

    /// Runs one step and delivers its moments now (benchmarks and tests).
    void step();

    size_t colliderCount() const;
    size_t contactCount() const;
    /// True while the two colliders are in contact (as of the last step).
    bool inContact(const Collider& a, const Collider& b) const;

    /// Solid (non-trigger) colliders that may overlap `box`: those of the last step's grid whose
    /// bounds then overlapped it, and every collider switched on since. Callers test the current
    /// shapes themselves.
    void solidsNear(const Aabb& box, std::vector<Collider*>& out);

    // Registration, done by the colliders' enabled / disabled moments.
    void add(Collider& collider);
    void remove(Collider& collider);
    /// Has the next step look at a registered collider again (its settings were written).
    void recheck(Collider& collider);

  private:
    struct Impl;
    World* world_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sp
