#pragma once
#include <cstddef>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/ColliderShape.h"

namespace sp {

class CashBatch;

/// The bills lying at one spot (a chair where guest after guest leaves a pile), kept so that a
/// restaurant left alone for hours costs no more per frame than a fresh one.
///
/// A bill that has landed (CashBatch, with `stackAfter` set) joins the stack of its spot and lies
/// there as before, a child of its pile: spinning, collectable. When the stack's bills have lain
/// `putAwayAfter` seconds uncollected, they are put away: each is kept as its place and spin only,
/// and the put-away bills are drawn as still heaps of notes, one per place on the floor, all of
/// the stack in one mesh (one draw). Put-away bills take no part in physics or tweens and cost
/// nothing per frame.
///
/// The stack's trigger zone covers its bills. While a player (an object with a PlayerManager) is
/// in it, every put-away bill whose volume the player's collider touches comes back as a bill of
/// the pile's own make, tagged "Money", spinning, its collider on, where it lay: the player meets
/// it at the next physics step and collects it as any other bill (2 each). Bills still lying
/// uncollected are put away again after the delay. The stack removes itself once it holds no
/// bill and no collected bill of it is still on its way.
class CashStack : public Component {
  public:
    float putAwayAfter = 20.f;                    ///< seconds bills lie before they are put away
    float spinDuration = 1.f;                     ///< seconds of one spin of a bill
    static constexpr float kSameSpot = 1.2f;      ///< piles this close (x, z) share a stack
    static constexpr const char* kObjectName = "CashStack";
    static constexpr int kMaxDrawnPerPlace = 24;  ///< notes drawn at most in one place's heap

    /// The stack of the spot at `position` (made when there is none yet), for bills of `pile`.
    static CashStack& of(World& world, const glm::vec3& position, const CashBatch& pile);
    /// A bill that has landed joins the stack (it stays in its pile, lying and spinning towards
    /// `spin`, until it is collected or put away).
    void add(SceneObject& bill, const glm::vec3& spin);

    /// Lying bills are put away now.
    void putAway();
    /// Put-away bills that `other` touches come back as bills; returns how many.
    int wakeTouched(const Collider& other);

    size_t lyingCount() const;  ///< bills lying as objects (not yet collected)
    size_t putAwayCount() const;
    size_t billCount() const { return lyingCount() + putAwayCount(); }
    int drawnHeaps() const { return static_cast<int>(heaps_.size()); }  ///< places drawn (one mesh)
    SceneObject* batch() const { return batch_.get(); }  ///< the object drawing the put-away bills
    /// The world position of the put-away bill nearest to `from` (x, z); `from` when there is none.
    glm::vec3 nearestPutAway(const glm::vec3& from) const;
    /// A distance (x, z) from `from` that no put-away bill lies nearer than (a little short of the
    /// true nearest: a walk over the stacks passes over those that cannot beat what it has).
    float putAwayNoNearerThan(const glm::vec3& from) const;

  protected:
    void onUpdate() override;
    void onTriggerStay(Collider& other) override;
    void visitRefs(RefVisitor& v) override;

  private:
    struct Lying {
        Ref<SceneObject> bill;
        glm::vec3 spin;
    };
    struct PutAway {
        glm::vec3 position;  ///< local to the stack
        glm::vec3 spin;
    };
    /// The put-away bills of one place (local to the stack), drawn as one heap.
    struct Heap {
        glm::vec3 position;
        std::vector<PutAway> bills;
        float reach = 0.f;  ///< no bill of the heap lies farther than this from its position
    };
    bool isLying(const SceneObject& bill) const;
    void redraw();
    void buildHeapMesh();
    void startSpin(SceneObject& bill, const glm::vec3& spin) const;

    std::vector<Lying> lying_;
    std::vector<Heap> heaps_;
    Ref<SceneObject> batch_;    ///< draws every put-away bill, one mesh
    Ref<SceneObject> pattern_;  ///< an inactive bill: what comes back when a put-away bill is touched
    double quietSince_ = 0.0;
    // The put-away bills' world positions, heap by heap, for nearestPutAway (the bot asks every
    // frame); worked out again after the heaps or the stack's transform changed.
    mutable std::vector<glm::vec3> worldPlaces_;
    mutable std::vector<glm::vec3> heapCentres_;  ///< each heap's place in the world
    mutable float stretch_ = 0.f;                 ///< the sum of the stack's axes' lengths
    mutable glm::vec3 worldOrigin_{0.f};          ///< the stack's place in the world
    mutable float worldReach_ = 0.f;              ///< no bill lies farther than this from it
    mutable uint32_t placesVersion_ = 0;
    mutable bool placesValid_ = false;
    void refreshPlaces() const;
    WorldShape lastToucher_;   ///< the shape last tested by wakeTouched (a still player is not tested again)
    bool testedToucher_ = false;
    /// The heaps changed since their mesh was made (it is made only while visuals are wanted).
    bool meshStale_ = false;
};

}  // namespace sp
