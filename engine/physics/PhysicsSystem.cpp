#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace sp {

namespace {

uint64_t packCell(int x, int z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
}

uint64_t pairKey(uint32_t slotA, uint32_t slotB) {
    const uint32_t lo = std::min(slotA, slotB), hi = std::max(slotA, slotB);
    return (static_cast<uint64_t>(lo) << 32) | hi;
}

}  // namespace

PhysicsSystem::PhysicsSystem(World& world) : world_(&world) { world.addSystem(this); }

PhysicsSystem::~PhysicsSystem() {
    for (Collider* c : colliders_) {
        c->physicsIndex_ = -1;
        c->stepEntry_ = -1;
    }
    // Only a world that is still running knows this system; a torn-down world is left alone.
    if (World::current() == world_) world_->removeSystem(this);
}

// ---------------------------------------------------------------- registration

void PhysicsSystem::add(Collider& c) {
    if (c.physicsIndex_ >= 0) return;
    c.physicsIndex_ = static_cast<int32_t>(colliders_.size());
    c.stepEntry_ = -1;
    c.colliderSlot_ = c.refBase().slot;  // a component never changes object or slot while it lives
    c.objectSlot_ = c.object().refBase().slot;
    colliders_.push_back(&c);
    cache_.emplace_back();
    sinceStep_.push_back(&c);
}

void PhysicsSystem::remove(Collider& c) {
    if (c.physicsIndex_ < 0) return;
    const auto index = static_cast<size_t>(c.physicsIndex_);
    colliders_[index] = colliders_.back();
    colliders_[index]->physicsIndex_ = static_cast<int32_t>(index);
    colliders_.pop_back();
    cache_[index] = cache_.back();
    cache_.pop_back();
    c.physicsIndex_ = -1;
    sinceStep_.erase(std::remove(sinceStep_.begin(), sinceStep_.end(), &c), sinceStep_.end());
    if (c.stepEntry_ >= 0 && static_cast<size_t>(c.stepEntry_) < entries_.size() &&
        entries_[static_cast<size_t>(c.stepEntry_)].collider == &c)
        entries_[static_cast<size_t>(c.stepEntry_)].collider = nullptr;
    c.stepEntry_ = -1;
    restingDirty_ = true;  // entry indices change with the list

    // Its contacts end now; those whose entered moment went out get their left moment.
    std::vector<Contact> ended;
    auto it = std::remove_if(contacts_.begin(), contacts_.end(), [&](const Contact& k) {
        if (k.a.get() != &c && k.b.get() != &c) return false;
        ended.push_back(k);
        return true;
    });
    contacts_.erase(it, contacts_.end());
    ++contactsVersion_;
    for (const Contact& k : ended) {
        if (k.enteredA) deliver(Moment::Exit, k.a, k.b);
        if (k.enteredB) deliver(Moment::Exit, k.b, k.a);
    }
}

// ---------------------------------------------------------------- step

void PhysicsSystem::fixedStep(World&, float) {
    buildEntries();
    buildGrids();
    findPairs();

    // Compare with the previous contacts (both sorted by key). `next` gets one contact per pair,
    // in the order of pairs_.
    std::vector<Contact> exits;
    std::vector<size_t> enters;  // indices into pairs_
    std::vector<Contact> next;
    next.reserve(pairs_.size() + 8);
    size_t i = 0, j = 0;
    while (i < contacts_.size() || j < pairs_.size()) {
        if (j == pairs_.size() || (i < contacts_.size() && contacts_[i].key < pairs_[j].key)) {
            exits.push_back(contacts_[i++]);
            continue;
        }
        const PairHit& hit = pairs_[j];
        Ref<Collider> a(entries_[hit.a].collider), b(entries_[hit.b].collider);
        if (i < contacts_.size() && contacts_[i].key == hit.key && contacts_[i].a == a &&
            contacts_[i].b == b) {
            next.push_back(contacts_[i++]);
        } else {
            if (i < contacts_.size() && contacts_[i].key == hit.key)
                exits.push_back(contacts_[i++]);  // slot reused
            next.push_back({hit.key, a, b, false, false});
            enters.push_back(j);
        }
        ++j;
    }
    contacts_.swap(next);

    for (const Contact& k : exits) {
        if (k.enteredA) deliver(Moment::Exit, k.a, k.b);
        if (k.enteredB) deliver(Moment::Exit, k.b, k.a);
    }
    // Contacts are only removed (never added) while handlers run, and a removed collider's entry
    // is cleared: so a pair is still live when both entries are set and its key is still found.
    const uint64_t version = contactsVersion_;
    const auto liveContact = [&](size_t index) -> Contact* {
        const PairHit& hit = pairs_[index];
        if (!entries_[hit.a].collider || !entries_[hit.b].collider) return nullptr;
        if (contactsVersion_ == version) return &contacts_[index];
        return findContact(hit.key);
    };
    const auto both = [&](size_t index, Moment m, bool enter) {
        const PairHit& hit = pairs_[index];
        if (Contact* k = liveContact(index); k && (enter || k->enteredA)) {
            k->enteredA = true;
            deliver(m, *entries_[hit.a].collider, *entries_[hit.b].collider);
        }
        if (Contact* k = liveContact(index); k && (enter || k->enteredB)) {
            k->enteredB = true;
            deliver(m, *entries_[hit.b].collider, *entries_[hit.a].collider);
        }
    };
    for (size_t index : enters) both(index, Moment::Enter, true);
    for (size_t index = 0; index < pairs_.size(); ++index) both(index, Moment::Stay, false);
}

void PhysicsSystem::buildEntries() {
    invCell_ = 1.f / std::max(1e-3f, cellSize);
    entries_.resize(colliders_.size());
    const size_t n = colliders_.size();
    oversized_.clear();
    movingList_.clear();
    settled_ = 0;
    for (size_t i = 0; i < n; ++i) {
        Collider* c = colliders_[i];
        Entry& e = entries_[i];
        const SceneObject& object = c->object();
        e.collider = c;
        e.objectSlot = c->objectSlot_;
        e.colliderSlot = c->colliderSlot_;
        e.trigger = c->isTrigger;
        c->stepEntry_ = static_cast<int32_t>(i);
        // An object whose transform and collider values are as in the last step keeps its volume
        // without recomputing it (a child object: its world transform was not changed since).
        Cached& k = cache_[i];
        const bool root = object.parent() == nullptr;
        const glm::vec4 params = c->shapeParams();
        const bool sameTransform = root ? k.wasRoot && k.position == object.localPosition() &&
                                              k.rotation == object.localRotation() && k.scale == object.localScale()
                                        : !k.wasRoot && c->shapeTransformVersion_ == object.transformVersion();
        const bool same = k.valid && sameTransform && k.invCell == invCell_ && k.center == c->center && k.params == params;
        e.layer = c->layer;
        e.meets = c->meets;
        e.moved = k.trigger != c->isTrigger || k.layer != c->layer || k.meets != c->meets || !k.valid;
        if (!same) {
            const WorldShape shape = c->shapeFromMatrix(worldMatrixOf(object));
            c->shapeTransformVersion_ = object.transformVersion();
            e.moved = e.moved || !(k.shape == shape);
            k.shape = shape;
            k.box = shape.bounds();
            cellRange(k.box, k.cells[0], k.cells[1], k.cells[2], k.cells[3]);
            k.wasRoot = root;
            k.position = object.localPosition();
            k.rotation = object.localRotation();
            k.scale = object.localScale();
            k.center = c->center;
            k.params = params;
            k.invCell = invCell_;
        }
        k.trigger = c->isTrigger;
        k.layer = c->layer;
        k.meets = c->meets;
        k.valid = true;
        e.shape = &k.shape;
        e.box = k.box;
        std::copy(std::begin(k.cells), std::end(k.cells), e.cells);
        e.inStatic = k.inResting;
        if (e.inStatic && e.moved) restingDirty_ = true;
        const int64_t cells =
            static_cast<int64_t>(e.cells[1] - e.cells[0] + 1) * (e.cells[3] - e.cells[2] + 1);
        e.oversizedRank = -1;
        if (cells > kMaxCells) {
            e.oversizedRank = static_cast<int32_t>(oversized_.size());
            e.inStatic = false;
            oversized_.push_back(static_cast<uint32_t>(i));
        } else if (!e.inStatic) {
            movingList_.push_back(static_cast<uint32_t>(i));
            if (!e.moved) ++settled_;
        }
    }
    sinceStep_.clear();
}

namespace {
// The cell index of a coordinate (already divided by the cell size), kept within int range.
inline int cellIndex(float v) {
    if (!(v > -1.0e9f)) return -1000000000;  // also catches NaN
    if (v > 1.0e9f) return 1000000000;
    const int i = static_cast<int>(v);
    return v < static_cast<float>(i) ? i - 1 : i;
}
}  // namespace

uint64_t PhysicsSystem::cellOf(float x, float z) const {
    return packCell(cellIndex(x * invCell_), cellIndex(z * invCell_));
}

void PhysicsSystem::cellRange(const Aabb& box, int& x0, int& x1, int& z0, int& z1) const {
    x0 = cellIndex(box.min.x * invCell_);
    x1 = cellIndex(box.max.x * invCell_);
    z0 = cellIndex(box.min.z * invCell_);
    z1 = cellIndex(box.max.z * invCell_);
}

// Buckets tile the plane: cell (x, z) goes to bucket (x mod W, z mod H) laid out row by row, so
// neighbouring cells sit side by side in memory (cells a tile apart share a bucket; the cell key
// tells them apart).
uint32_t PhysicsSystem::Grid::bucketOf(uint64_t cell) const {
    const int zBits = bits / 2, xBits = bits - zBits;
    const auto x = static_cast<uint32_t>(cell >> 32), z = static_cast<uint32_t>(cell);
    return ((x & ((1u << xBits) - 1u)) << zBits) | (z & ((1u << zBits) - 1u));
}

void PhysicsSystem::buildGrids() {
    // Colliders that came to rest join the resting grid at its next rebuild (at once when many).
    if (restingDirty_ || settled_ > std::max<size_t>(64, entries_.size() / 8)) {
        restingList_.clear();
        movingList_.clear();
        for (uint32_t i = 0; i < entries_.size(); ++i) {
            Entry& e = entries_[i];
            e.inStatic = !e.moved && e.oversizedRank < 0;
            cache_[i].inResting = e.inStatic;
            if (e.inStatic)
                restingList_.push_back(i);
            else if (e.oversizedRank < 0)
                movingList_.push_back(i);
        }
        fillGrid(resting_, restingList_);
        restingDirty_ = false;
    }
    fillGrid(moving_, movingList_);
}

void PhysicsSystem::fillGrid(Grid& grid, const std::vector<uint32_t>& list) {
    scratch_.clear();
    for (uint32_t i : list) {
        const Entry& e = entries_[i];
        for (int x = e.cells[0]; x <= e.cells[1]; ++x)
            for (int z = e.cells[2]; z <= e.cells[3]; ++z)
                scratch_.push_back({packCell(x, z), e.box, i, e.objectSlot, e.meets, e.layer, e.trigger, e.moved});
    }
    grid.bits = 4;
    while ((size_t{1} << grid.bits) < scratch_.size()) ++grid.bits;
    const size_t buckets = size_t{1} << grid.bits;
    grid.start.assign(buckets + 1, 0);
    for (const CellItem& it : scratch_) ++grid.start[grid.bucketOf(it.cell) + 1];
    for (size_t b = 0; b < buckets; ++b) grid.start[b + 1] += grid.start[b];
    grid.items.resize(scratch_.size());
    fill_.assign(grid.start.begin(), grid.start.end() - 1);
    for (const CellItem& it : scratch_) grid.items[fill_[grid.bucketOf(it.cell)]++] = it;
}

void PhysicsSystem::testPair(uint32_t i, uint32_t j, const uint64_t* cell) {
    const Entry& a = entries_[i];
    const Entry& b = entries_[j];
    if (!a.trigger && !b.trigger) return;
    if (!Collider::filtersMeet(a.layer, a.meets, b.layer, b.meets)) return;
    if (a.objectSlot == b.objectSlot) return;
    if (!a.box.overlaps(b.box)) return;
    // A pair sharing several cells is tested in one of them only: the cell of the lower corner
    // of the two boxes' intersection.
    if (cell && cellOf(std::max(a.box.min.x, b.box.min.x), std::max(a.box.min.z, b.box.min.z)) != *cell)
        return;
    if (!shapesOverlap(*a.shape, *b.shape)) return;
    if (a.colliderSlot < b.colliderSlot)
        found_.push_back({pairKey(a.colliderSlot, b.colliderSlot), i, j});
    else
        found_.push_back({pairKey(a.colliderSlot, b.colliderSlot), j, i});
}

void PhysicsSystem::testItem(uint32_t i, const Entry& a, const CellItem& b, uint64_t cell) {
    if (!a.trigger && !b.trigger) return;
    if (!Collider::filtersMeet(a.layer, a.meets, b.layer, b.meets)) return;
    if (a.objectSlot == b.objectSlot) return;
    if (!a.box.overlaps(b.box)) return;
    if (cellOf(std::max(a.box.min.x, b.box.min.x), std::max(a.box.min.z, b.box.min.z)) != cell) return;
    testPair(i, b.entry, nullptr);
}

void PhysicsSystem::findPairs() {
    pairs_.clear();
    found_.clear();
    // Moved entries look through their cells in both grids. Resting entries never moved (a
    // resting one that moves rebuilds the grids); two moved entries meet from the lower one.
    // The queries run row by row (counting sort on the first cell column), which walks the
    // grids' memory in order.
    order_.clear();
    int lo = INT32_MAX, hi = INT32_MIN;
    for (uint32_t i : movingList_)
        if (entries_[i].moved) {
            order_.push_back(i);
            lo = std::min(lo, entries_[i].cells[0]);
            hi = std::max(hi, entries_[i].cells[0]);
        }
    if (!order_.empty() && static_cast<int64_t>(hi) - lo < static_cast<int64_t>(4 * order_.size() + 64)) {
        const auto rows = static_cast<size_t>(hi - lo + 1);
        rowStart_.assign(rows + 1, 0);
        for (uint32_t i : order_) ++rowStart_[static_cast<size_t>(entries_[i].cells[0] - lo) + 1];
        for (size_t r = 0; r < rows; ++r) rowStart_[r + 1] += rowStart_[r];
        sorted_.resize(order_.size());
        for (uint32_t i : order_) sorted_[rowStart_[static_cast<size_t>(entries_[i].cells[0] - lo)]++] = i;
        order_.swap(sorted_);
    }
    for (uint32_t i : order_) {
        const Entry& e = entries_[i];
        for (int x = e.cells[0]; x <= e.cells[1]; ++x)
            for (int z = e.cells[2]; z <= e.cells[3]; ++z) {
                const uint64_t cell = packCell(x, z);
                resting_.forEachIn(cell, [&](const CellItem& it) { testItem(i, e, it, cell); });
                moving_.forEachIn(cell, [&](const CellItem& it) {
                    if (it.entry != i && !(it.moved && it.entry < i)) testItem(i, e, it, cell);
                });
            }
    }
    // Oversized entries meet every entry when either of the two moved; two oversized ones meet
    // once (the earlier one tests the later one).
    for (size_t k = 0; k < oversized_.size(); ++k) {
        const uint32_t o = oversized_[k];
        for (uint32_t e = 0; e < entries_.size(); ++e) {
            if (e == o || (!entries_[o].moved && !entries_[e].moved)) continue;
            if (entries_[e].oversizedRank < 0 || entries_[e].oversizedRank > static_cast<int32_t>(k))
                testPair(o, e, nullptr);
        }
    }
    // Only the pairs found by this step's searches are sorted. Contacts between two colliders that
    // both stayed put are still contacts: they come in key order from the contact list, are not
    // tested again, and are merged with the found ones (no found pair has both sides at rest).
    std::sort(found_.begin(), found_.end());
    pairs_.reserve(found_.size() + contacts_.size());
    size_t f = 0;
    const auto sameKey = [](const PairHit& x, const PairHit& y) { return x.key == y.key; };
    const auto emit = [&](const PairHit& hit) {
        if (pairs_.empty() || !sameKey(pairs_.back(), hit)) pairs_.push_back(hit);
    };
    for (const Contact& k : contacts_) {
        const Collider* a = k.a.get();
        const Collider* b = k.b.get();
        if (!a || !b || a->stepEntry_ < 0 || b->stepEntry_ < 0) continue;
        const auto ea = static_cast<uint32_t>(a->stepEntry_), eb = static_cast<uint32_t>(b->stepEntry_);
        if (entries_[ea].moved || entries_[eb].moved) continue;
        while (f < found_.size() && found_[f].key < k.key) emit(found_[f++]);
        emit({k.key, ea, eb});
    }
    while (f < found_.size()) emit(found_[f++]);
}

// ---------------------------------------------------------------- queries and dispatch

PhysicsSystem::Contact* PhysicsSystem::findContact(uint64_t key) {
    auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key,
                               [](const Contact& c, uint64_t k) { return c.key < k; });
    return it != contacts_.end() && it->key == key ? &*it : nullptr;
}

bool PhysicsSystem::inContact(const Collider& a, const Collider& b) const {
    const uint64_t key = pairKey(a.refBase().slot, b.refBase().slot);
    auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key,
                               [](const Contact& c, uint64_t k) { return c.key < k; });
    if (it == contacts_.end() || it->key != key) return false;
    return (it->a.get() == &a && it->b.get() == &b) || (it->a.get() == &b && it->b.get() == &a);
}

void PhysicsSystem::solidsNear(const Aabb& box, std::vector<Collider*>& out) {
    ++stamp_;
    if (queryStamp_.size() < entries_.size()) queryStamp_.resize(entries_.size(), 0);
    const auto consider = [&](uint32_t e) {
        const Entry& entry = entries_[e];
        if (!entry.collider || entry.trigger || queryStamp_[e] == stamp_) return;
        queryStamp_[e] = stamp_;
        if (entry.box.overlaps(box)) out.push_back(entry.collider);
    };
    int x0, x1, z0, z1;
    cellRange(box, x0, x1, z0, z1);
    if (static_cast<int64_t>(x1 - x0 + 1) * (z1 - z0 + 1) > kMaxCells) {
        for (uint32_t e = 0; e < entries_.size(); ++e) consider(e);
    } else {
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) {
                const uint64_t cell = packCell(x, z);
                resting_.forEachIn(cell, [&](const CellItem& it) { consider(it.entry); });
                moving_.forEachIn(cell, [&](const CellItem& it) { consider(it.entry); });
            }
        for (uint32_t e : oversized_) consider(e);
    }
    for (Collider* c : sinceStep_)
        if (!c->isTrigger) out.push_back(c);
}

void PhysicsSystem::deliver(Moment moment, const Ref<Collider>& self, const Ref<Collider>& other) {
    Collider* s = self.get();
    Collider* o = other.get();
    if (s && o) deliver(moment, *s, *o);
}

void PhysicsSystem::deliver(Moment moment, Collider& self, Collider& other) {
    Collider* o = &other;
    SceneObject& object = self.object();
    if (object.isDestroyed() || !object.activeInHierarchy()) return;
    switch (moment) {
        case Moment::Enter:
            world_->dispatchTriggerEnter(object, *o);
            break;
        case Moment::Stay:
            world_->dispatchTriggerStay(object, *o);
            break;
        case Moment::Exit:
            world_->dispatchTriggerExit(object, *o);
            break;
    }
}

}  // namespace sp
