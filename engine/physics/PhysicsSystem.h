#pragma once
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Ref.h"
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
/// Per step, for every pair, in this order: left (a contact that ended), entered (a contact that
/// began), stayed (every contact of this step, the one that just began included). Each moment goes
/// to the components of both objects, the lower collider first; every delivery checks the handles
/// again, so handlers may destroy objects or switch colliders off mid-dispatch. A side that never
/// heard a contact begin (it ended inside the very dispatch that began it) does not hear it end. A contact
/// ends with a left moment also when one of its colliders is switched off, its object deactivated or
/// destroyed: that happens at once, from the collider's disabled moment. Inactive or dying
/// objects receive no moments themselves.
///
/// Broadphase: uniform grids over the floor plane (x, z), filled with a counting sort into
/// buckets that tile the plane, so a step costs about linearly in the number of colliders. Only
/// colliders that moved (or are new, or changed kind or filter) look for partners in their cells;
/// contacts between two colliders that both stayed put carry over unchanged, in the order they
/// are kept in, so they are not searched, sorted or tested again (their stayed moments still go
/// out every step: a character standing still at a table still stands in it). Resting colliders sit in a grid that is
/// rebuilt only when one of them moves or colliders are removed. A root object whose transform
/// and collider values did not change keeps its volume without recomputing it. Colliders
/// spanning more than kMaxCells cells are tested against the others directly instead.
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
    static constexpr int kMaxCells = 64;

    void fixedStep(World& world, float dt) override;

    /// Runs one step now (benchmarks and tests).
    void step() { fixedStep(*world_, 0.02f); }

    size_t colliderCount() const { return colliders_.size(); }
    size_t contactCount() const { return contacts_.size(); }
    /// True while the two colliders are in contact (as of the last step).
    bool inContact(const Collider& a, const Collider& b) const;

    /// Solid (non-trigger) colliders that may overlap `box`: those of the last step's grid whose
    /// bounds then overlapped it, and every collider switched on since. Callers test the current
    /// shapes themselves.
    void solidsNear(const Aabb& box, std::vector<Collider*>& out);

    // Registration, done by the colliders' enabled / disabled moments.
    void add(Collider& collider);
    void remove(Collider& collider);

  private:
    struct Entry {
        Collider* collider;       // null once the collider has been switched off since the step
        const WorldShape* shape;  // the collider's volume of this step (valid while finding pairs)
        Aabb box;
        uint32_t objectSlot;
        uint32_t colliderSlot;
        uint32_t meets;
        uint8_t layer;
        bool trigger;
        bool moved;             // new, moved, resized or changed kind or filter since the last step
        bool inStatic;          // held in the resting grid
        int32_t oversizedRank;  // place in oversized_, or -1 (then it is in a grid)
        int cells[4];           // x0, x1, z0, z1
    };
    /// A grid item carries what the first rejection tests need, so a cell's items are read in
    /// one sweep without touching the entries.
    struct CellItem {
        uint64_t cell;
        Aabb box;
        uint32_t entry;
        uint32_t objectSlot;
        uint32_t meets;
        uint8_t layer;
        bool trigger;
        bool moved;
    };
    /// Entries hashed by grid cell: bucket b holds items[start[b] .. start[b + 1]).
    struct Grid {
        std::vector<CellItem> items;
        std::vector<uint32_t> start;
        int bits = 0;
        uint32_t bucketOf(uint64_t cell) const;
        template <class Fn>
        void forEachIn(uint64_t cell, Fn&& fn) const;
    };
    struct PairHit {
        uint64_t key;
        uint32_t a;  // entry of the collider with the lower slot
        uint32_t b;
        friend bool operator<(const PairHit& x, const PairHit& y) { return x.key < y.key; }
    };
    struct Contact {
        uint64_t key;
        Ref<Collider> a;  // the collider with the lower slot
        Ref<Collider> b;
        bool enteredA;  // a's object has been told of the contact (so it hears its end)
        bool enteredB;
    };
    enum class Moment { Enter, Stay, Exit };
    /// A registered collider's state of the last step: its volume and what it was computed from
    /// (for a root object the volume is reused while none of that changed). Kept in one array,
    /// parallel to colliders_, so the per-step pass reads it in order.
    struct Cached {
        glm::vec3 position{0.f};
        glm::quat rotation{1.f, 0.f, 0.f, 0.f};
        glm::vec3 scale{1.f};
        glm::vec3 center{0.f};
        glm::vec4 params{0.f};
        float invCell = 0.f;
        int cells[4] = {0, 0, 0, 0};
        uint32_t meets = ~0u;
        uint8_t layer = 0;
        bool valid = false;
        bool trigger = false;
        bool wasRoot = false;
        bool inResting = false;
        WorldShape shape;
        Aabb box;
    };

    void buildEntries();
    void buildGrids();
    void fillGrid(Grid& grid, const std::vector<uint32_t>& list);
    void findPairs();
    void testPair(uint32_t i, uint32_t j, const uint64_t* cell);
    void testItem(uint32_t i, const Entry& a, const CellItem& b, uint64_t cell);
    uint64_t cellOf(float x, float z) const;
    void cellRange(const Aabb& box, int& x0, int& x1, int& z0, int& z1) const;
    Contact* findContact(uint64_t key);
    void deliver(Moment moment, const Ref<Collider>& self, const Ref<Collider>& other);
    void deliver(Moment moment, Collider& self, Collider& other);

    World* world_;
    std::vector<Collider*> colliders_;  // every registered (active and enabled) collider
    std::vector<Cached> cache_;         // parallel to colliders_
    std::vector<Collider*> sinceStep_;  // registered after the last step
    std::vector<Entry> entries_;        // the last step's colliders
    std::vector<uint32_t> oversized_;   // entries not put into a grid
    std::vector<uint32_t> movingList_;  // entries of the moving grid
    std::vector<uint32_t> restingList_;
    size_t settled_ = 0;  // entries at rest but not yet in the resting grid
    // Two grids: `resting_` holds colliders that stood still when it was built and is rebuilt
    // only when one of them moves, colliders are removed or many others have come to rest;
    // `moving_` holds every other collider and is rebuilt each step.
    Grid resting_;
    Grid moving_;
    bool restingDirty_ = true;
    std::vector<CellItem> scratch_;
    std::vector<uint32_t> fill_;
    std::vector<uint32_t> order_, sorted_, rowStart_;
    std::vector<PairHit> pairs_;
    std::vector<PairHit> found_;  // pairs found by this step's searches (at least one side moved)
    std::vector<uint32_t> queryStamp_;
    uint32_t stamp_ = 0;
    float invCell_ = 0.25f;
    std::vector<Contact> contacts_;  // sorted by key
    uint64_t contactsVersion_ = 0;   // bumped whenever contacts are removed outside the step
};

template <class Fn>
void PhysicsSystem::Grid::forEachIn(uint64_t cell, Fn&& fn) const {
    if (bits == 0) return;
    const uint32_t b = bucketOf(cell);
    for (uint32_t p = start[b]; p < start[b + 1]; ++p)
        if (items[p].cell == cell) fn(items[p]);
}

}  // namespace sp
