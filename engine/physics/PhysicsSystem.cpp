#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TransformWatch.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace sp {

// Broadphase: uniform grids over the floor plane (x, z), filled with a counting sort into
// buckets that tile the plane. A step looks only at the colliders it was told of: those switched
// on since the last step, those whose settings were written (ColliderValue) and those of objects
// whose world transform changed (a TransformWatch on every object with a registered collider).
// The others keep their entries, volumes and cells as they are, and cost nothing. Only
// colliders that moved (or are new, or changed kind or filter) look for partners in their cells;
// contacts between two colliders that both stayed put carry over unchanged, in the order they
// are kept in, so they are not searched, sorted or tested again. Resting colliders sit in a grid
// that is rebuilt only when one of them moves or many others have come to rest; a removed
// collider's items stay in it, naming no entry, until then (or until many have gathered). Each
// bucket knows the kinds of its items and the kinds they meet, so a search skips the buckets
// whose items its collider's filter rules out (a walking guest passes tables, chairs and bills
// without reading them). Colliders spanning more than kMaxCells cells are tested against the
// others directly instead.
//
// The step fills three lists (contacts that ended, began, and every contact of the step) that
// name the colliders by handle; deliverEvents walks them afterwards and hands the moments out.
struct PhysicsSystem::Impl {
    /// A grid item whose collider was removed since the grid was filled.
    static constexpr uint32_t kNoEntry = UINT32_MAX;
    struct Entry {
        Collider* collider;  // null until the first step that saw the collider
        Aabb box;
        uint32_t objectSlot;
        uint32_t colliderSlot;
        uint32_t colliderGen;   // with colliderSlot, the collider's handle
        uint32_t meets;
        uint8_t layer;
        bool trigger;
        bool moved;             // new, moved, resized or changed kind or filter in this step (false between steps)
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
        uint32_t colliderSlot;
        uint32_t meets;
        uint8_t layer;
        bool trigger;
        bool moved;
    };
    /// Entries hashed by grid cell: bucket b holds items[start[b] .. start[b + 1]). Each bucket
    /// also keeps the kinds of its items and every kind they meet, so a search for partners of a
    /// kind none of them meets skips the bucket without reading its items.
    struct Grid {
        std::vector<CellItem> items;
        std::vector<uint32_t> start;
        std::vector<uint32_t> kinds;  // per bucket: bit k set when an item is of kind k
        std::vector<uint32_t> meets;  // per bucket: the kinds met by any of its items
        int bits = 0;
        // bucketOf's masks, set with bits
        int zBits = 0;
        uint32_t xMask = 0, zMask = 0;
        void setBits(int b) {
            bits = b;
            zBits = b / 2;
            xMask = (1u << (b - zBits)) - 1u;
            zMask = (1u << zBits) - 1u;
        }
        // Buckets tile the plane: cell (x, z) goes to bucket (x mod W, z mod H) laid out row by
        // row, so neighbouring cells sit side by side in memory (cells a tile apart share a
        // bucket; the cell key tells them apart).
        uint32_t bucketOf(uint64_t cell) const {
            const auto x = static_cast<uint32_t>(cell >> 32), z = static_cast<uint32_t>(cell);
            return ((x & xMask) << zBits) | (z & zMask);
        }
        template <class Fn>
        void forEachIn(uint64_t cell, Fn&& fn) const;
        /// The items of `cell` that may meet a collider of kind `layer` meeting `meetsMask`.
        template <class Fn>
        void forEachMeeting(uint64_t cell, uint8_t layer, uint32_t meetsMask, Fn&& fn) const;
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
        // The two colliders' entries. A contact in contacts_ names registered colliders only (one
        // switched off takes its contacts with it), so these stay right (remove() renumbers them).
        uint32_t entryA;
        uint32_t entryB;
    };
    /// A contact that began or went on in the last step, to be delivered: the two colliders'
    /// handles, the pair's key and its place in contacts_ as the step left it.
    struct PairEvent {
        uint64_t key;
        uint32_t contact;
        Ref<Collider> a;
        Ref<Collider> b;
    };
    enum class Moment { Enter, Stay, Exit };
    /// A registered collider's state as of the last step that looked at it: its volume, its
    /// filter and whether it rests in the resting grid. Parallel to colliders_.
    struct Cached {
        int cells[4] = {0, 0, 0, 0};
        uint32_t meets = ~0u;
        uint8_t layer = 0;
        bool valid = false;
        bool trigger = false;
        bool inResting = false;
        WorldShape shape;
        Aabb box;
    };
    /// One bit per entry.
    struct EntryBits {
        std::vector<uint64_t> words;
        bool get(size_t i) const { return (words[i >> 6] >> (i & 63)) & 1u; }
        void set(size_t i, bool on) {
            const uint64_t m = uint64_t{1} << (i & 63);
            words[i >> 6] = on ? words[i >> 6] | m : words[i >> 6] & ~m;
        }
        void resize(size_t n) { words.resize((n + 63) / 64, 0); }
        /// Calls fn(i) for every set bit, in increasing order.
        template <class Fn>
        void forEach(Fn&& fn) const {
            for (size_t w = 0; w < words.size(); ++w)
                for (uint64_t b = words[w]; b != 0; b &= b - 1)
                    fn(static_cast<uint32_t>(w * 64 + static_cast<size_t>(__builtin_ctzll(b))));
        }
    };

    Impl(World& world, PhysicsSystem& owner) : world_(&world), owner_(&owner) {}

    void add(Collider& c);
    void remove(Collider& c);
    /// Has the next step look at the collider again.
    void recheck(Collider& c);
    void step(float cellSize);
    void deliverEvents();
    /// Brings the entries of the colliders the step was told of up to date and lists the moving
    /// and oversized entries.
    void refreshEntries(float cellSize);
    /// Works entry i out again from its collider and object.
    void refreshEntry(uint32_t i);
    void buildGrids();
    void fillGrid(Grid& grid, const std::vector<uint32_t>& list);
    void findPairs();
    void testPair(uint32_t i, uint32_t j, const uint64_t* cell);
    /// Entry i's search found grid item b in `cell`: the cheap tests, then the shapes.
    void testItem(uint32_t i, const Entry& a, const CellItem& b, uint64_t cell) {
        if (b.entry == kNoEntry) return;  // its collider was removed since the grid was filled
        if (!a.trigger && !b.trigger) return;
        if (!Collider::filtersMeet(a.layer, a.meets, b.layer, b.meets)) return;
        if (a.objectSlot == b.objectSlot) return;
        if (!a.box.overlaps(b.box)) return;
        // A pair sharing several cells is tested in one of them only: the cell of the lower
        // corner of the two boxes' intersection.
        if (cellOf(std::max(a.box.min.x, b.box.min.x), std::max(a.box.min.z, b.box.min.z)) != cell) return;
        testShapes(i, a.colliderSlot, b.entry, b.colliderSlot);
    }
    /// Records the pair when the two entries' volumes overlap.
    void testShapes(uint32_t i, uint32_t slotI, uint32_t j, uint32_t slotJ);
    static Ref<Collider> handleOf(const Entry& e) {
        Ref<Collider> r;
        r.slot = e.colliderSlot;
        r.gen = e.colliderGen;
        return r;
    }
    uint64_t cellOf(float x, float z) const;
    void cellRange(const Aabb& box, int& x0, int& x1, int& z0, int& z1) const;
    Contact* findContact(uint64_t key);
    Contact* liveContact(const PairEvent& event);
    void deliverPairs(const std::vector<PairEvent>& events, Moment moment);
    void deliver(Moment moment, const Ref<Collider>& self, const Ref<Collider>& other);
    void deliver(Moment moment, Collider& self, Collider& other);
    bool inContact(const Collider& a, const Collider& b) const;
    void solidsNear(const Aabb& box, std::vector<Collider*>& out);

    World* world_;
    PhysicsSystem* owner_;
    std::vector<Collider*> colliders_;  // every registered (active and enabled) collider
    std::vector<Cached> cache_;         // parallel to colliders_
    std::vector<Collider*> sinceStep_;  // registered after the last step
    std::vector<Collider*> recheck_;    // to be looked at by the next step (Collider::recheckIndex_)
    std::vector<Collider*> onObject_;   // by object slot: the first registered collider of the object
    TransformWatch watch_;              // the objects of the registered colliders
    std::vector<Entry> entries_;        // parallel to colliders_: each one's entry as of the last step
    EntryBits inMoving_;                // entries of the moving grid: not resting, not oversized
    EntryBits isOversized_;
    std::vector<uint32_t> movedNow_;    // entries that moved in this step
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
    bool movingStale_ = true;  // the moving grid must be filled again (an entry was removed)
    size_t deadResting_ = 0;  // items of the resting grid whose collider has been removed
    std::vector<uint32_t> fill_;
    std::vector<uint32_t> order_, sorted_, rowStart_;
    std::vector<PairHit> pairs_;
    std::vector<PairHit> found_;  // pairs found by this step's searches (at least one side moved)
    std::vector<uint32_t> queryStamp_;
    uint32_t stamp_ = 0;
    float invCell_ = 0.25f;
    std::vector<Contact> contacts_;  // sorted by key
    uint64_t contactsVersion_ = 0;   // bumped whenever contacts are removed outside the step
    // What the last step found, waiting for deliverEvents.
    std::vector<Contact> exits_;
    std::vector<PairEvent> enters_;
    std::vector<PairEvent> stays_;
    uint64_t stepVersion_ = 0;  // contactsVersion_ as the step left it
    std::vector<Contact> nextContacts_;  // the step's new contact list (kept for its memory)
};

template <class Fn>
void PhysicsSystem::Impl::Grid::forEachIn(uint64_t cell, Fn&& fn) const {
    if (bits == 0) return;
    const uint32_t b = bucketOf(cell);
    for (uint32_t p = start[b]; p < start[b + 1]; ++p)
        if (items[p].cell == cell) fn(items[p]);
}

template <class Fn>
void PhysicsSystem::Impl::Grid::forEachMeeting(uint64_t cell, uint8_t layer, uint32_t meetsMask,
                                               Fn&& fn) const {
    if (bits == 0) return;
    const uint32_t b = bucketOf(cell);
    if ((kinds[b] & meetsMask) == 0 || (meets[b] & Collider::bit(layer)) == 0) return;
    for (uint32_t p = start[b]; p < start[b + 1]; ++p)
        if (items[p].cell == cell) fn(items[p]);
}

namespace {

uint64_t packCell(int x, int z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
}

uint64_t pairKey(uint32_t slotA, uint32_t slotB) {
    const uint32_t lo = std::min(slotA, slotB), hi = std::max(slotA, slotB);
    return (static_cast<uint64_t>(lo) << 32) | hi;
}

}  // namespace

PhysicsSystem::PhysicsSystem(World& world) : world_(&world), impl_(std::make_unique<Impl>(world, *this)) {
    world.addSystem(this);
}

PhysicsSystem::~PhysicsSystem() {
    for (Collider* c : impl_->colliders_) {
        impl_->watch_.unwatch(c->object());
        c->physics_ = nullptr;
        c->nextOnObject_ = nullptr;
        c->physicsIndex_ = -1;
        c->stepEntry_ = -1;
        c->recheckIndex_ = -1;
    }
    // Only a world that is still running knows this system; a torn-down world is left alone.
    if (World::current() == world_) world_->removeSystem(this);
}

void PhysicsSystem::fixedStep(World&, float) { impl_->step(cellSize); }

void PhysicsSystem::deliverEvents(World&) { impl_->deliverEvents(); }

void PhysicsSystem::step() {
    fixedStep(*world_, 0.02f);
    deliverEvents(*world_);
}

size_t PhysicsSystem::colliderCount() const { return impl_->colliders_.size(); }

size_t PhysicsSystem::contactCount() const { return impl_->contacts_.size(); }

bool PhysicsSystem::inContact(const Collider& a, const Collider& b) const { return impl_->inContact(a, b); }

void PhysicsSystem::solidsNear(const Aabb& box, std::vector<Collider*>& out) { impl_->solidsNear(box, out); }

void PhysicsSystem::add(Collider& collider) { impl_->add(collider); }

void PhysicsSystem::remove(Collider& collider) { impl_->remove(collider); }

void PhysicsSystem::recheck(Collider& collider) { impl_->recheck(collider); }

// ---------------------------------------------------------------- registration

void PhysicsSystem::Impl::add(Collider& c) {
    if (c.physicsIndex_ >= 0) return;
    c.physicsIndex_ = static_cast<int32_t>(colliders_.size());
    c.stepEntry_ = -1;
    c.colliderSlot_ = c.refBase().slot;  // a component never changes object or slot while it lives
    c.colliderGen_ = c.refBase().gen;
    c.objectSlot_ = c.object().refBase().slot;
    c.physics_ = owner_;
    colliders_.push_back(&c);
    cache_.emplace_back();
    // Its entry is filled in by the next step (until then it is in no grid and names no collider).
    Entry fresh{};
    fresh.collider = nullptr;
    fresh.oversizedRank = -1;
    entries_.push_back(fresh);
    inMoving_.resize(entries_.size());
    isOversized_.resize(entries_.size());
    sinceStep_.push_back(&c);
    recheck(c);
    // The object's transform changes are heard from now on.
    if (onObject_.size() <= c.objectSlot_) onObject_.resize(c.objectSlot_ + 1, nullptr);
    c.nextOnObject_ = onObject_[c.objectSlot_];
    onObject_[c.objectSlot_] = &c;
    watch_.watch(c.object());
}

void PhysicsSystem::Impl::recheck(Collider& c) {
    if (c.recheckIndex_ >= 0) return;
    c.recheckIndex_ = static_cast<int32_t>(recheck_.size());
    recheck_.push_back(&c);
}

void PhysicsSystem::Impl::remove(Collider& c) {
    if (c.physicsIndex_ < 0) return;
    const auto index = static_cast<size_t>(c.physicsIndex_);
    const size_t last = colliders_.size() - 1;
    colliders_[index] = colliders_.back();
    colliders_[index]->physicsIndex_ = static_cast<int32_t>(index);
    colliders_.pop_back();
    cache_[index] = cache_.back();
    cache_.pop_back();
    // The entries stay parallel to the colliders: the last one takes the removed one's place, and
    // the grids and the oversized list are told (the grids drop the removed one's items).
    entries_[index] = entries_[last];
    entries_.pop_back();
    movingStale_ = true;
    inMoving_.set(index, inMoving_.get(last));
    inMoving_.set(last, false);
    isOversized_.set(index, isOversized_.get(last));
    isOversized_.set(last, false);
    if (index != last) {
        Entry& movedEntry = entries_[index];
        if (movedEntry.collider && movedEntry.collider->stepEntry_ == static_cast<int32_t>(last))
            movedEntry.collider->stepEntry_ = static_cast<int32_t>(index);
    }
    const auto renumber = [&](uint32_t& entry) {
        if (entry == index) entry = kNoEntry;
        else if (entry == last) entry = static_cast<uint32_t>(index);
    };
    for (CellItem& it : resting_.items) {
        if (it.entry == index) ++deadResting_;
        renumber(it.entry);
    }
    for (CellItem& it : moving_.items) renumber(it.entry);
    for (uint32_t& o : oversized_) renumber(o);
    oversized_.erase(std::remove(oversized_.begin(), oversized_.end(), kNoEntry), oversized_.end());
    for (size_t k = 0; k < oversized_.size(); ++k) entries_[oversized_[k]].oversizedRank = static_cast<int32_t>(k);
    c.physicsIndex_ = -1;
    sinceStep_.erase(std::remove(sinceStep_.begin(), sinceStep_.end(), &c), sinceStep_.end());
    c.stepEntry_ = -1;
    if (c.recheckIndex_ >= 0) {
        recheck_[static_cast<size_t>(c.recheckIndex_)] = recheck_.back();
        recheck_[static_cast<size_t>(c.recheckIndex_)]->recheckIndex_ = c.recheckIndex_;
        recheck_.pop_back();
        c.recheckIndex_ = -1;
    }
    // Off the object's list; the last one off stops the watch of the object.
    for (Collider** link = &onObject_[c.objectSlot_]; *link; link = &(*link)->nextOnObject_)
        if (*link == &c) {
            *link = c.nextOnObject_;
            break;
        }
    c.nextOnObject_ = nullptr;
    c.physics_ = nullptr;
    if (!onObject_[c.objectSlot_]) watch_.unwatch(c.object());
    // The resting grid keeps the removed one's items, marked as naming no entry, until it is
    // rebuilt for other reasons or too many such items have gathered.
    if (deadResting_ > std::max<size_t>(64, resting_.items.size() / 4)) restingDirty_ = true;

    // Its contacts end now; those whose entered moment went out get their left moment.
    std::vector<Contact> ended;
    auto it = std::remove_if(contacts_.begin(), contacts_.end(), [&](const Contact& k) {
        if (k.a.get() != &c && k.b.get() != &c) return false;
        ended.push_back(k);
        return true;
    });
    contacts_.erase(it, contacts_.end());
    for (Contact& k : contacts_) {
        if (k.entryA == last) k.entryA = static_cast<uint32_t>(index);
        if (k.entryB == last) k.entryB = static_cast<uint32_t>(index);
    }
    ++contactsVersion_;
    for (const Contact& k : ended) {
        if (k.enteredA) deliver(Moment::Exit, k.a, k.b);
        if (k.enteredB) deliver(Moment::Exit, k.b, k.a);
    }
}

// ---------------------------------------------------------------- step

void PhysicsSystem::Impl::step(float cellSize) {
    refreshEntries(cellSize);
    buildGrids();
    findPairs();

    // Compare with the previous contacts (both sorted by key). `next` gets one contact per pair,
    // in the order of pairs_.
    exits_.clear();
    enters_.clear();
    stays_.clear();
    std::vector<Contact>& next = nextContacts_;
    next.clear();
    next.reserve(pairs_.size() + 8);
    size_t i = 0, j = 0;
    while (i < contacts_.size() || j < pairs_.size()) {
        if (j == pairs_.size() || (i < contacts_.size() && contacts_[i].key < pairs_[j].key)) {
            exits_.push_back(contacts_[i++]);
            continue;
        }
        const PairHit& hit = pairs_[j];
        const Ref<Collider> a = handleOf(entries_[hit.a]), b = handleOf(entries_[hit.b]);
        if (i < contacts_.size() && contacts_[i].key == hit.key && contacts_[i].a == a &&
            contacts_[i].b == b) {
            next.push_back(contacts_[i++]);
        } else {
            if (i < contacts_.size() && contacts_[i].key == hit.key)
                exits_.push_back(contacts_[i++]);  // slot reused
            next.push_back({hit.key, a, b, false, false, hit.a, hit.b});
            enters_.push_back({hit.key, static_cast<uint32_t>(j), a, b});
        }
        stays_.push_back({hit.key, static_cast<uint32_t>(j), a, b});
        ++j;
    }
    contacts_.swap(next);
    for (uint32_t e : movedNow_) entries_[e].moved = false;
}

// ---------------------------------------------------------------- delivery

void PhysicsSystem::Impl::deliverEvents() {
    for (size_t n = 0; n < exits_.size(); ++n) {
        const Contact k = exits_[n];
        if (k.enteredA) deliver(Moment::Exit, k.a, k.b);
        if (k.enteredB) deliver(Moment::Exit, k.b, k.a);
    }
    // Contacts are only removed (never added) while handlers run: so while none was removed a
    // pair's contact is where the step left it, and afterwards it is live when its key is still
    // found with the same two colliders.
    stepVersion_ = contactsVersion_;
    deliverPairs(enters_, Moment::Enter);
    deliverPairs(stays_, Moment::Stay);
    exits_.clear();
    enters_.clear();
    stays_.clear();
}

PhysicsSystem::Impl::Contact* PhysicsSystem::Impl::liveContact(const PairEvent& event) {
    if (contactsVersion_ == stepVersion_) return &contacts_[event.contact];
    Contact* k = findContact(event.key);
    return k && k->a == event.a && k->b == event.b ? k : nullptr;
}

void PhysicsSystem::Impl::deliverPairs(const std::vector<PairEvent>& events, Moment moment) {
    const bool enter = moment == Moment::Enter;
    for (size_t n = 0; n < events.size(); ++n) {
        const PairEvent& e = events[n];
        Contact* k = liveContact(e);
        if (!k) continue;
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;
        const uint64_t version = contactsVersion_;
        if (enter || k->enteredA) {
            k->enteredA = true;
            deliver(moment, *a, *b);
        }
        // A handler that switched a collider off (or destroyed one) removed contacts: look again.
        if (contactsVersion_ != version) {
            k = liveContact(e);
            if (!k) continue;
            a = e.a.get();
            b = e.b.get();
            if (!a || !b) continue;
        }
        if (enter || k->enteredB) {
            k->enteredB = true;
            deliver(moment, *b, *a);
        }
    }
}

void PhysicsSystem::Impl::refreshEntries(float cellSize) {
    const float invCell = 1.f / std::max(1e-3f, cellSize);
    if (invCell != invCell_) {
        invCell_ = invCell;  // a new cell size: every entry's cells change
        for (Collider* c : colliders_) recheck(*c);
    }
    // The colliders of objects whose world transform changed, then every collider told of.
    for (SceneObject* o : watch_.changed())
        for (Collider* c = onObject_[o->refBase().slot]; c; c = c->nextOnObject_) recheck(*c);
    watch_.clear();
    movedNow_.clear();
    for (Collider* c : recheck_) {
        c->recheckIndex_ = -1;
        refreshEntry(static_cast<uint32_t>(c->physicsIndex_));
    }
    recheck_.clear();
    sinceStep_.clear();
    // The moving and oversized lists in entry order, as a pass over every entry would make them.
    movingList_.clear();
    oversized_.clear();
    inMoving_.forEach([&](uint32_t i) { movingList_.push_back(i); });
    isOversized_.forEach([&](uint32_t i) {
        entries_[i].oversizedRank = static_cast<int32_t>(oversized_.size());
        oversized_.push_back(i);
    });
    settled_ = movingList_.size();
    for (uint32_t i : movedNow_)
        if (inMoving_.get(i)) --settled_;
}

void PhysicsSystem::Impl::refreshEntry(uint32_t i) {
    Collider* c = colliders_[i];
    Entry& e = entries_[i];
    Cached& k = cache_[i];
    c->stepEntry_ = static_cast<int32_t>(i);
    e.collider = c;
    e.objectSlot = c->objectSlot_;
    e.colliderSlot = c->colliderSlot_;
    e.colliderGen = c->colliderGen_;
    e.trigger = c->isTrigger;
    e.layer = c->layer;
    e.meets = c->meets;
    e.moved = k.trigger != c->isTrigger || k.layer != c->layer || k.meets != c->meets || !k.valid;
    // A child object's world matrix is brought up to date here, which its watch relies on.
    const WorldShape shape = c->shapeFromMatrix(worldMatrixOf(c->object()));
    e.moved = e.moved || !(k.shape == shape);
    k.shape = shape;
    k.box = shape.bounds();
    cellRange(k.box, k.cells[0], k.cells[1], k.cells[2], k.cells[3]);
    k.trigger = c->isTrigger;
    k.layer = c->layer;
    k.meets = c->meets;
    k.valid = true;
    e.box = k.box;
    std::copy(std::begin(k.cells), std::end(k.cells), e.cells);
    e.inStatic = k.inResting;
    if (e.inStatic && e.moved) restingDirty_ = true;
    const int64_t cells = static_cast<int64_t>(e.cells[1] - e.cells[0] + 1) * (e.cells[3] - e.cells[2] + 1);
    const bool oversized = cells > kMaxCells;
    if (oversized) {
        e.inStatic = false;
    } else {
        e.oversizedRank = -1;
    }
    isOversized_.set(i, oversized);
    inMoving_.set(i, !oversized && !e.inStatic);
    if (e.moved) movedNow_.push_back(i);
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

uint64_t PhysicsSystem::Impl::cellOf(float x, float z) const {
    return packCell(cellIndex(x * invCell_), cellIndex(z * invCell_));
}

void PhysicsSystem::Impl::cellRange(const Aabb& box, int& x0, int& x1, int& z0, int& z1) const {
    x0 = cellIndex(box.min.x * invCell_);
    x1 = cellIndex(box.max.x * invCell_);
    z0 = cellIndex(box.min.z * invCell_);
    z1 = cellIndex(box.max.z * invCell_);
}

void PhysicsSystem::Impl::buildGrids() {
    // Colliders that came to rest join the resting grid at its next rebuild (at once when many).
    if (restingDirty_ || settled_ > std::max<size_t>(64, entries_.size() / 8)) {
        restingList_.clear();
        movingList_.clear();
        for (uint32_t i = 0; i < entries_.size(); ++i) {
            Entry& e = entries_[i];
            e.inStatic = !e.moved && e.oversizedRank < 0;
            cache_[i].inResting = e.inStatic;
            inMoving_.set(i, !e.inStatic && e.oversizedRank < 0);
            if (e.inStatic)
                restingList_.push_back(i);
            else if (e.oversizedRank < 0)
                movingList_.push_back(i);
        }
        fillGrid(resting_, restingList_);
        restingDirty_ = false;
        deadResting_ = 0;
        movingStale_ = true;
    }
    // The moving grid is filled again only when something in it could have changed: a step in
    // which nothing moved and nothing was removed has the same grid (its items' moved marks are
    // read only by the searches of moved entries, and there are none).
    if (movingStale_ || !movedNow_.empty()) fillGrid(moving_, movingList_);
    movingStale_ = false;
}

void PhysicsSystem::Impl::fillGrid(Grid& grid, const std::vector<uint32_t>& list) {
    // Two passes over the entries' cells (count, then place), so each item is written once, in
    // the order of the list within its bucket.
    size_t count = 0;
    for (uint32_t i : list) {
        const Entry& e = entries_[i];
        count += static_cast<size_t>(e.cells[1] - e.cells[0] + 1) * static_cast<size_t>(e.cells[3] - e.cells[2] + 1);
    }
    int bits = 4;
    while ((size_t{1} << bits) < count) ++bits;
    grid.setBits(bits);
    const size_t buckets = size_t{1} << grid.bits;
    grid.start.assign(buckets + 1, 0);
    for (uint32_t i : list) {
        const Entry& e = entries_[i];
        for (int x = e.cells[0]; x <= e.cells[1]; ++x)
            for (int z = e.cells[2]; z <= e.cells[3]; ++z) ++grid.start[grid.bucketOf(packCell(x, z)) + 1];
    }
    for (size_t b = 0; b < buckets; ++b) grid.start[b + 1] += grid.start[b];
    grid.items.resize(count);
    grid.kinds.assign(buckets, 0u);
    grid.meets.assign(buckets, 0u);
    fill_.assign(grid.start.begin(), grid.start.end() - 1);
    for (uint32_t i : list) {
        const Entry& e = entries_[i];
        for (int x = e.cells[0]; x <= e.cells[1]; ++x)
            for (int z = e.cells[2]; z <= e.cells[3]; ++z) {
                const uint64_t cell = packCell(x, z);
                const uint32_t b = grid.bucketOf(cell);
                CellItem& it = grid.items[fill_[b]++];
                it.cell = cell;
                it.box = e.box;
                it.entry = i;
                it.objectSlot = e.objectSlot;
                it.colliderSlot = e.colliderSlot;
                it.meets = e.meets;
                it.layer = e.layer;
                it.trigger = e.trigger;
                it.moved = e.moved;
                grid.kinds[b] |= Collider::bit(e.layer);
                grid.meets[b] |= e.meets;
            }
    }
}

void PhysicsSystem::Impl::testPair(uint32_t i, uint32_t j, const uint64_t* cell) {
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
    if (!shapesOverlap(cache_[i].shape, cache_[j].shape)) return;
    if (a.colliderSlot < b.colliderSlot)
        found_.push_back({pairKey(a.colliderSlot, b.colliderSlot), i, j});
    else
        found_.push_back({pairKey(a.colliderSlot, b.colliderSlot), j, i});
}

void PhysicsSystem::Impl::testShapes(uint32_t i, uint32_t slotI, uint32_t j, uint32_t slotJ) {
    if (!shapesOverlap(cache_[i].shape, cache_[j].shape)) return;
    if (slotI < slotJ)
        found_.push_back({pairKey(slotI, slotJ), i, j});
    else
        found_.push_back({pairKey(slotI, slotJ), j, i});
}

void PhysicsSystem::Impl::findPairs() {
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
                resting_.forEachMeeting(cell, e.layer, e.meets,
                                        [&](const CellItem& it) { testItem(i, e, it, cell); });
                moving_.forEachMeeting(cell, e.layer, e.meets, [&](const CellItem& it) {
                    if (it.entry != i && !(it.moved && it.entry < i)) testItem(i, e, it, cell);
                });
            }
    }
    // Oversized entries meet every entry when either of the two moved; two oversized ones meet
    // once (the earlier one tests the later one).
    // One that stayed put only meets the entries that moved.
    for (size_t k = 0; k < oversized_.size(); ++k) {
        const uint32_t o = oversized_[k];
        const auto meet = [&](uint32_t e) {
            if (e == o) return;
            if (entries_[e].oversizedRank < 0 || entries_[e].oversizedRank > static_cast<int32_t>(k))
                testPair(o, e, nullptr);
        };
        if (entries_[o].moved) {
            for (uint32_t e = 0; e < entries_.size(); ++e) meet(e);
        } else {
            for (uint32_t e : movedNow_) meet(e);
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
        const uint32_t ea = k.entryA, eb = k.entryB;
        if (entries_[ea].moved || entries_[eb].moved) continue;
        while (f < found_.size() && found_[f].key < k.key) emit(found_[f++]);
        emit({k.key, ea, eb});
    }
    while (f < found_.size()) emit(found_[f++]);
}

// ---------------------------------------------------------------- queries and dispatch

PhysicsSystem::Impl::Contact* PhysicsSystem::Impl::findContact(uint64_t key) {
    auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key,
                               [](const Contact& c, uint64_t k) { return c.key < k; });
    return it != contacts_.end() && it->key == key ? &*it : nullptr;
}

bool PhysicsSystem::Impl::inContact(const Collider& a, const Collider& b) const {
    const uint64_t key = pairKey(a.refBase().slot, b.refBase().slot);
    auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key,
                               [](const Contact& c, uint64_t k) { return c.key < k; });
    if (it == contacts_.end() || it->key != key) return false;
    return (it->a.get() == &a && it->b.get() == &b) || (it->a.get() == &b && it->b.get() == &a);
}

void PhysicsSystem::Impl::solidsNear(const Aabb& box, std::vector<Collider*>& out) {
    ++stamp_;
    if (queryStamp_.size() < entries_.size()) queryStamp_.resize(entries_.size(), 0);
    const auto consider = [&](uint32_t e) {
        if (e == kNoEntry) return;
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

void PhysicsSystem::Impl::deliver(Moment moment, const Ref<Collider>& self, const Ref<Collider>& other) {
    Collider* s = self.get();
    Collider* o = other.get();
    if (s && o) deliver(moment, *s, *o);
}

void PhysicsSystem::Impl::deliver(Moment moment, Collider& self, Collider& other) {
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
