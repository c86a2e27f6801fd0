#include "restaurant/CashStack.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ColliderShape.h"
#include "engine/render/MeshRenderer.h"
#include "restaurant/CashBatch.h"
#include "restaurant/ContactKinds.h"
#include "restaurant/PlayerManager.h"

namespace sp {

namespace {
constexpr float kLayerStep = 0.025f;  // height between the notes of a drawn heap
constexpr float kLayerTurn = 37.f;    // degrees each note of a heap is turned from the one below
constexpr float kPlaceGrid = 0.3f;    // put-away bills this close share a heap
constexpr float kZoneMargin = 0.6f;   // how far the zone reaches beyond a bill's place

glm::vec3 placeOf(const glm::vec3& p) {
    return {std::round(p.x / kPlaceGrid) * kPlaceGrid, p.y, std::round(p.z / kPlaceGrid) * kPlaceGrid};
}
}  // namespace

CashStack& CashStack::of(World& world, const glm::vec3& position, const CashBatch& pile) {
    // Stacks are roots; one made earlier in this very frame (its components not yet switched on)
    // counts too, so the four bills of a pile landing together share one. Of several near, the
    // first made (the first root a walk over the roots meets); found through the stacks' own list.
    CashStack* found = nullptr;
    world.forEachOfType<CashStack>([&](CashStack* s) {
        SceneObject* root = &s->object();
        if (root->parent() || root->isTemplate() || root->isDestroyed() || root->name() != kObjectName) return;
        if (root->getComponent<CashStack>() != s) return;  // the object's first stack speaks for it
        if (found && !world.madeBefore(*root, found->object())) return;
        const glm::vec3 d = root->position() - position;
        if (d.x * d.x + d.z * d.z < kSameSpot * kSameSpot) found = s;
    });
    if (found) return *found;
    SceneObject& o = world.createObject(kObjectName);
    o.setPosition(position);
    auto& stack = o.addComponent<CashStack>();
    stack.putAwayAfter = pile.stackAfter;
    stack.spinDuration = pile.durationRot * 0.5f;
    // The zone covers every place a bill of the stack lies on, and a little more (it grows with
    // the bills that join).
    auto& zone = o.addComponent<BoxCollider>();
    const float reach = 2.f * (std::abs(pile.val) + kZoneMargin);
    zone.size = {reach, 1.5f, reach};
    zone.center = {0.f, CashBatch::kLandingHeight, 0.f};
    zone.isTrigger = true;
    setContactKind(zone, ContactKind::CashStack);
    stack.quietSince_ = world.time().time;
    return stack;
}

void CashStack::add(SceneObject& bill, const glm::vec3& spin) {
    if (auto* zone = getComponent<BoxCollider>()) {
        const glm::vec3 at = glm::vec3(object().worldToLocal() * glm::vec4(bill.position(), 1.f));
        const float reach = 2.f * (std::max(std::abs(at.x), std::abs(at.z)) + kZoneMargin);
        if (reach > zone->size.get().x) zone->size = {reach, zone->size.get().y, reach};
    }
    lying_.push_back({bill.ref(), spin});
    quietSince_ = world().time().time;
}

bool CashStack::isLying(const SceneObject& bill) const {
    return !bill.isDestroyed() && bill.activeSelf() && bill.compareTag("Money");
}

size_t CashStack::lyingCount() const {
    size_t n = 0;
    for (const Lying& l : lying_)
        if (const SceneObject* b = l.bill.get(); b && isLying(*b)) ++n;
    return n;
}

size_t CashStack::putAwayCount() const {
    size_t n = 0;
    for (const Heap& h : heaps_) n += h.bills.size();
    return n;
}

void CashStack::refreshPlaces() const {
    if (placesValid_ && placesVersion_ == object().transformVersion()) return;
    const glm::mat4 world = object().localToWorld();
    worldPlaces_.clear();
    heapCentres_.clear();
    float reach = 0.f;
    for (const Heap& h : heaps_) {
        for (const PutAway& p : h.bills) worldPlaces_.emplace_back(world * glm::vec4(p.position, 1.f));
        heapCentres_.emplace_back(world * glm::vec4(h.position, 1.f));
        reach = std::max(reach, glm::length(h.position) + h.reach);
    }
    // The bills lie within their heaps' reach, stretched by the stack's scale at most by the sum of
    // the axes' lengths.
    stretch_ = glm::length(glm::vec3(world[0])) + glm::length(glm::vec3(world[1])) + glm::length(glm::vec3(world[2]));
    worldOrigin_ = glm::vec3(world[3]);
    worldReach_ = reach * stretch_;
    placesVersion_ = object().transformVersion();
    placesValid_ = true;
}

glm::vec3 CashStack::nearestPutAway(const glm::vec3& from) const {
    glm::vec3 best = from;
    float bestD = -1.f;
    refreshPlaces();
    // A heap none of whose bills can be nearer than the best so far is passed over.
    size_t next = 0;
    for (size_t k = 0; k < heaps_.size(); ++k) {
        const Heap& h = heaps_[k];
        const size_t first = next;
        next += h.bills.size();
        if (bestD >= 0.f) {
            const glm::vec3& centre = heapCentres_[k];
            const float gap = std::sqrt((centre.x - from.x) * (centre.x - from.x) +
                                        (centre.z - from.z) * (centre.z - from.z)) -
                              h.reach * stretch_ - 1e-3f;
            if (gap > 0.f && gap * gap > bestD * 1.001f) continue;
        }
        for (size_t i = first; i < next; ++i) {
            const glm::vec3& at = worldPlaces_[i];
            const float d = (at.x - from.x) * (at.x - from.x) + (at.z - from.z) * (at.z - from.z);
            if (bestD < 0.f || d < bestD) {
                bestD = d;
                best = at;
            }
        }
    }
    return best;
}

float CashStack::putAwayNoNearerThan(const glm::vec3& from) const {
    refreshPlaces();
    const float dx = worldOrigin_.x - from.x;
    const float dz = worldOrigin_.z - from.z;
    // Short of the true bound by a margin far above the rounding of either distance.
    const float gap = (std::sqrt(dx * dx + dz * dz) - worldReach_) * 0.999f - 1e-3f;
    return std::max(0.f, gap);
}

void CashStack::startSpin(SceneObject& bill, const glm::vec3& spin) const {
    CashBatch::startSpin(world(), bill, spin, spinDuration);
}

void CashStack::putAway() {
    for (Lying& l : lying_) {
        SceneObject* bill = l.bill.get();
        if (!bill || !isLying(*bill)) continue;  // collected (on its way to the player) or gone
        const glm::vec3 at(object().worldToLocal() * glm::vec4(bill->position(), 1.f));
        const glm::vec3 place = placeOf(at);
        Heap* heap = nullptr;
        for (Heap& h : heaps_)
            if (h.position == place) heap = &h;
        if (!heap) {
            heaps_.push_back({place, {}});
            heap = &heaps_.back();
        }
        heap->bills.push_back({at, l.spin});
        heap->reach = std::max(heap->reach, glm::length(at - place));
        if (!pattern_) {
            // The first bill put away is kept, inactive, as the make of every bill that comes back.
            CashBatch::stopSpin(world(), *bill);
            bill->setParent(&object());
            bill->setActive(false);
            pattern_ = bill->ref();
        } else {
            world().destroy(*bill);
        }
    }
    lying_.clear();
    testedToucher_ = false;
    redraw();
}

int CashStack::wakeTouched(const Collider& other) {
    SceneObject* pattern = pattern_.get();
    const auto* box = pattern ? pattern->getComponent<BoxCollider>() : nullptr;
    if (!box || heaps_.empty()) return 0;
    const WorldShape who = other.worldShape();
    if (testedToucher_ && who == lastToucher_) return 0;  // nothing moved since the last test
    lastToucher_ = who;
    testedToucher_ = true;
    const glm::mat4 world = object().localToWorld();
    int woken = 0;
    for (Heap& h : heaps_) {
        // Every bill of a heap lies within half a place of it.
        WorldShape near = box->shapeFromMatrix(glm::translate(world, h.position));
        near.half += glm::vec3(kPlaceGrid * 0.5f, 0.f, kPlaceGrid * 0.5f);
        if (!shapesOverlap(near, who)) continue;
        for (size_t i = h.bills.size(); i-- > 0;) {
            const PutAway p = h.bills[i];
            if (!shapesOverlap(box->shapeFromMatrix(glm::translate(world, p.position)), who)) continue;
            SceneObject& bill = this->world().instantiate(*pattern, &object());
            bill.setLocalPosition(p.position);
            bill.setLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
            bill.setActive(true);
            startSpin(bill, p.spin);
            lying_.push_back({bill.ref(), p.spin});
            h.bills[i] = h.bills.back();
            h.bills.pop_back();
            ++woken;
        }
    }
    if (woken > 0) {
        std::erase_if(heaps_, [](const Heap& h) { return h.bills.empty(); });
        quietSince_ = this->world().time().time;
        redraw();
    }
    return woken;
}

// Every place's heap (the pattern's meshes, note over note, each turned a little) in one mesh
// on one child object: the stack is one draw however many bills it holds.
void CashStack::redraw() {
    placesValid_ = false;  // the heaps changed
    const SceneObject* pattern = pattern_.get();
    SceneObject* heapObject = batch_.get();
    if (heaps_.empty() || !pattern) {
        if (heapObject) world().destroy(*heapObject);
        batch_ = {};
        return;
    }
    if (!heapObject) {
        heapObject = &world().createObject("BillHeaps", &object());
        batch_ = heapObject->ref();
    }
    if (!heapObject->getComponent<MeshRenderer>()) heapObject->addComponent<MeshRenderer>();
    meshStale_ = true;
    if (world().visualsWanted()) buildHeapMesh();
}

void CashStack::buildHeapMesh() {
    meshStale_ = false;
    const SceneObject* pattern = pattern_.get();
    SceneObject* heapObject = batch_.get();
    auto* renderer = heapObject ? heapObject->getComponent<MeshRenderer>() : nullptr;
    if (!pattern || !renderer) return;
    Mesh merged;
    const glm::mat4 toPattern = pattern->worldToLocal();
    for (const MeshRenderer* part : pattern->getComponentsInChildren<MeshRenderer>(true)) {
        const auto mesh = part->drawnMesh();
        if (!mesh) continue;
        renderer->material = part->material;
        const glm::mat4 local = toPattern * part->object().localToWorld();
        for (const Heap& h : heaps_)
            for (int i = 0; i < std::min(static_cast<int>(h.bills.size()), kMaxDrawnPerPlace); ++i) {
                const glm::mat4 layer = glm::rotate(
                    glm::translate(glm::mat4(1.f), h.position + glm::vec3(0.f, kLayerStep * static_cast<float>(i), 0.f)),
                    glm::radians(kLayerTurn * static_cast<float>(i)), glm::vec3(0.f, 1.f, 0.f));
                merged.append(*mesh, layer * local);
            }
    }
    Mesh& own = renderer->mesh();
    own.setPositions(merged.positions());
    own.setNormals(merged.normals());
    own.setUvs(merged.uvs());
    own.setIndices(merged.indices());
}

void CashStack::onUpdate() {
    if (meshStale_ && world().visualsWanted()) buildHeapMesh();
    const double now = world().time().time;
    if (!lying_.empty() && now - quietSince_ >= putAwayAfter) putAway();
    if (!heaps_.empty()) return;
    // Empty once no bill lies here and no collected one is still on its way (a child until it
    // arrives): only the kept pattern and the heaps are left.
    const int own = (pattern_ ? 1 : 0) + (batch_ ? 1 : 0);
    if (object().childCount() <= own && lyingCount() == 0) world().destroy(object());
}

void CashStack::onTriggerStay(Collider& other) {
    if (heaps_.empty() || !other.object().getComponent<PlayerManager>()) return;
    wakeTouched(other);
}

void CashStack::visitRefs(RefVisitor& v) {
    for (Lying& l : lying_) v(l.bill);
    v(batch_);
    v(pattern_);
}

}  // namespace sp
