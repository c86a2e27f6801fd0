/*
 * Owns the scene's objects, hands out the handles that name them and takes their components from
 * created through enabled, started and updated to destroyed. Changes are queued and settled at
 * fixed points: a new component waits in pendingActivation_, then in pendingStart_, and then takes
 * places in the update lists. Destroying flags and unregisters at once, while step frees the
 * memory at its end, so loops holding plain pointers test for null and for destroyed_. objects_
 * keeps creation order, and objectIndex_ leads from a handle's slot to a place in it.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "engine/core/Log.h"

namespace sp {

// The world that handles are resolved against. The constructor, newObject, loadScene and step each
// make their own world the current one.
World* World::current_ = nullptr;

// Gives null when there is no current world, so handles that outlive the world read as dead.
void* RefBase::resolveRaw() const {
    const World* w = World::current();
    return w ? w->resolve(*this) : nullptr;
}

World::World() { current_ = this; }

World::~World() {
    // Free routines first: their frames may refer to components.
    scheduler_.clear();
    inPhase_ = true;
    // The per-type and pending lists go with the world: components leave them all at once at the
    // end instead of one search each (which made tearing down a big scene quadratic).
    tearingDown_ = true;
    // By index: a destroyed moment may still make objects, which are torn down in turn.
    for (size_t i = 0; i < objects_.size(); ++i) {
        SceneObject* o = objects_[i].get();
        // Only roots are started from, since destroyNow takes the whole subtree along.
        if (o && !o->parent_ && !o->destroyed_) destroyNow(*o);
    }
    // Cleared a second time because the disabled and destroyed moments above may have scheduled
    // new entries.
    scheduler_.clear();
    for (auto& list : byType_) list.clear();
    pendingActivation_.clear();
    pendingStart_.clear();
    objects_.clear();
    // Another world may have become current in the meantime and must stay so.
    if (current_ == this) current_ = nullptr;
}

World* World::current() { return current_; }

PrefStore& World::prefs() const {
    assert(prefs_ && "the world has no preference store");
    return *prefs_;
}

Input& World::input() const {
    assert(input_ && "the world has no input");
    return *input_;
}

void World::setVisualsWanted(bool wanted) {
    visualsWanted_ = wanted;
    if (!wanted) return;
    // The components that rested while nothing was seen take up their every-frame moment again.
    std::vector<RefBase> resting;
    // Swapped out first, so that the walk does not run over a list that is being added to.
    resting.swap(resting_);
    for (const RefBase& r : resting) {
        auto* c = static_cast<Component*>(resolve(r));
        if (!c || c->destroyed_ || !c->resting_) continue;
        c->resting_ = false;
        c->noUpdate_ = false;
        // A component that has not started yet needs no place here: runStarts gives it one, now
        // that noUpdate_ is false.
        if (c->started_ && c->updateIndex_ < 0) {
            c->updateIndex_ = static_cast<int32_t>(updateList_.size());
            updateList_.push_back(c);
        }
    }
}

void World::addSystem(EngineSystem* system) {
    // A system added twice is kept once, so it gets each call once per frame.
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
    systemCache_.clear();
}

void World::removeSystem(EngineSystem* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
    systemCache_.clear();
}

// ---------------------------------------------------------------- handles


// ---------------------------------------------------------------- objects

SceneObject& World::newObject(std::string name, SceneObject* parent, bool isTemplate) {
    current_ = this;
    // destroyNow gathers a subtree before it runs any moment, so a child hung under a destroyed
    // parent now would be missed by it.
    if (parent && parent->destroyed_) {
        Log::error("object \"" + name + "\" was made under \"" + parent->name_ +
                   "\", which is destroyed; it is made at the top of the scene instead");
        parent = nullptr;
    }
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
    SceneObject& o = *obj;
    const Handle handle = objectHandles_.insert(&o);
    o.slot_ = handle.slot;
    o.gen_ = handle.gen;
    // Being a template is inherited from the parent, so whatever is built under a template stays
    // inactive with it.
    o.template_ = isTemplate || (parent && parent->template_);
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
    }
    // A root counts as having an active parent. Children made under an inactive parent start out
    // inactive without any refresh.
    o.activeInHierarchy_ = !o.template_ && o.activeSelf_ && (!parent || parent->activeInHierarchy_);
    // Indexed by handle slot, not by creation order: slot 7 with only 5 entries grows the table to
    // 8. The entry is overwritten when a slot is used again.
    if (objectIndex_.size() <= handle.slot) objectIndex_.resize(static_cast<size_t>(handle.slot) + 1);
    objectIndex_[handle.slot] = static_cast<uint32_t>(objects_.size());
    objects_.push_back(std::move(obj));
    ++liveObjects_;
    return o;
}

SceneObject& World::createObject(std::string name, SceneObject* parent) { return newObject(std::move(name), parent, false); }

SceneObject& World::createTemplate(std::string name) { return newObject(std::move(name), nullptr, true); }

void World::registerComponent(Component& c) {
    c.world_ = this;
    const Handle handle = componentHandles_.insert(&c);
    c.slot_ = handle.slot;
    c.gen_ = handle.gen;
    const int id = c.type_->id;
    // Type ids index byType_ directly, so the table grows to the highest id registered so far.
    if (byType_.size() <= static_cast<size_t>(id)) byType_.resize(static_cast<size_t>(id) + 1);
    auto& list = byType_[static_cast<size_t>(id)];
    // Counts the times a class's list went from empty to filled. typesMatching compares its stamp
    // with this to see whether its answer still holds.
    if (list.empty()) ++typeListsFilled_;  // lookups may now learn this class's relation
    list.push_back(&c);
    // Components of templates are never queued, so they get no created, enabled or start moment;
    // only their copies do.
    if (!c.object_->template_) pendingActivation_.push_back(&c);
}

void World::unregisterComponent(Component& c) {
    if (!tearingDown_) {
        // While the world is torn down, lookups skip destroyed components and nothing else reads
        // these lists.
        // A component is in its class's list once; the young die most often, so the search
        // starts at the end.
        auto& list = byType_[static_cast<size_t>(c.type_->id)];
        const auto at = std::find(list.rbegin(), list.rend(), &c);
        // A reverse iterator's base is one place further on, hence the step before base(). For the
        // last of three entries, at is rbegin() and next(at).base() is begin() + 2, the entry
        // itself.
        if (at != list.rend()) list.erase(std::next(at).base());
        // Emptied rather than erased, so nothing has to move up; the loops over the batches skip
        // null.
        std::replace(pendingActivation_.begin(), pendingActivation_.end(), &c, static_cast<Component*>(nullptr));
        std::replace(pendingStart_.begin(), pendingStart_.end(), &c, static_cast<Component*>(nullptr));
    }
    // The place becomes a hole, because runPhase may be walking this list and the other components
    // remember their own indexes in it. compact closes the holes later.
    if (c.updateIndex_ >= 0) updateList_[static_cast<size_t>(c.updateIndex_)] = nullptr;
    if (c.lateIndex_ >= 0) lateList_[static_cast<size_t>(c.lateIndex_)] = nullptr;
    c.updateIndex_ = c.lateIndex_ = -1;
    componentHandles_.erase(Handle{c.slot_, c.gen_});
}

const std::vector<Component*>& World::componentsOfType(int typeId) const {
    // Static because a reference is returned: a type without a list yet still needs an empty one
    // that outlives the call.
    static const std::vector<Component*> empty;
    if (typeId < 0 || static_cast<size_t>(typeId) >= byType_.size()) return empty;
    return byType_[static_cast<size_t>(typeId)];
}

// Lists the type ids whose components pass isA, for the query type with id a. Whether a class
// passes can only be tried on an instance, so relation holds -1 until the class has a component,
// then 1 or 0 for good. The matches are rebuilt only after some class's list was filled from
// empty; a listed class may have no components left.
const std::vector<uint32_t>& World::typesMatching(int a, bool (*isA)(const Component*)) const {
    if (queries_.size() <= static_cast<size_t>(a)) queries_.resize(static_cast<size_t>(a) + 1);
    auto& slot = queries_[static_cast<size_t>(a)];
    if (!slot) slot = std::make_unique<TypeQuery>();
    TypeQuery& q = *slot;
    if (q.stamp == typeListsFilled_) return q.matches;
    if (q.relation.size() < byType_.size()) q.relation.resize(byType_.size(), -1);
    q.matches.clear();
    for (size_t tid = 0; tid < byType_.size(); ++tid) {
        int8_t& rel = q.relation[tid];
        const auto& list = byType_[tid];
        if (rel < 0 && !list.empty()) rel = isA(list.front()) ? 1 : 0;
        if (rel == 1) q.matches.push_back(static_cast<uint32_t>(tid));
    }
    q.stamp = typeListsFilled_;
    return q.matches;
}

bool World::madeBefore(const SceneObject& a, const SceneObject& b) const {
    // Places in objects_ follow creation order, and closing up the holes keeps that order, so
    // comparing places compares age.
    return objectIndex_[a.slot_] < objectIndex_[b.slot_];
}

std::vector<SceneObject*> World::roots() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (o && !o->destroyed_ && !o->parent_ && !o->template_) out.push_back(o.get());
    return out;
}

SceneObject* World::findObject(std::string_view name) const {
    // Active objects only. Among several of the same name, the one made first is found.
    for (auto& o : objects_)
        if (o && !o->destroyed_ && o->activeInHierarchy_ && o->name_ == name) return o.get();
    return nullptr;
}

// ---------------------------------------------------------------- activity

void World::refreshActive(SceneObject& root) {
    // Recompute the flag for the subtree and queue every component whose activity may change.
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        // A parent is popped before its children are pushed, so its flag is already the new one
        // when they read it.
        const bool parentActive = !o->parent_ || o->parent_->activeInHierarchy_;
        o->activeInHierarchy_ = !o->template_ && !o->destroyed_ && o->activeSelf_ && parentActive;
        // Queued even when nothing changes for a component: componentActivity compares the wanted
        // state with the present one, so extra or repeated entries do no harm.
        if (!o->template_)
            for (auto& c : o->components_) pendingActivation_.push_back(c.get());
        // Pushed in reverse, so that the stack yields the children in order: for A and B, A and
        // its whole subtree come before B.
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
    // While a scene is loading or a copy is being made, the queue is left for the flush that
    // follows.
    if (!loading_) flushPendingActivation();
}

void World::componentActivity(Component& c) {
    if (c.destroyed_) return;
    SceneObject& o = *c.object_;
    if (o.activeInHierarchy_ && !c.created_) {
        c.created_ = true;
        c.onCreated();
        // The created moment may destroy its own component, so this is asked again before going
        // on.
        if (c.destroyed_) return;
    }
    const bool want = o.activeInHierarchy_ && c.enabled_ && c.created_ && !o.destroyed_;
    // Only a real change gets a moment, so enabled and disabled moments alternate.
    if (want == c.activeAndEnabled_) return;
    c.activeAndEnabled_ = want;
    if (want) {
        ++switchedOn_;
        c.onEnabled();
        // startQueued_ keeps a component that is switched off and on again before its start from
        // being queued twice.
        if (!c.destroyed_ && !c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            pendingStart_.push_back(&c);
        }
    } else {
        c.onDisabled();
    }
}

void World::flushPendingActivation() {
    // Every created moment of the batch runs before any enabled moment (and so before any start).
    // Destroyed components keep their memory until the end of the frame, so the batch's pointers
    // stay valid; their destroyed flag tells them apart.
    int rounds = 0;
    // Components made by these moments land in the emptied queue and take the next round. The cap
    // ends a chain in which each moment makes another component; what is left waits for the next
    // flush.
    while (!pendingActivation_.empty() && rounds++ < 1000) {
        std::vector<Component*> batch;
        batch.swap(pendingActivation_);
        for (Component* c : batch) {
            if (!c || c->destroyed_ || c->created_ || !c->object_->activeInHierarchy_) continue;
            c->created_ = true;
            c->onCreated();
        }
        for (Component* c : batch)
            if (c && !c->destroyed_) componentActivity(*c);
    }
}

void World::runStarts() {
    int rounds = 0;
    while (!pendingStart_.empty() && rounds++ < 1000) {
        std::vector<Component*> batch;
        batch.swap(pendingStart_);
        // Classes that others rely on at start (the restore of saved purchases before anything counts
        // them) declare a lower start order.
        std::stable_sort(batch.begin(), batch.end(), [](const Component* a, const Component* b) {
            return (a ? a->type_->startOrder : 0) < (b ? b->type_->startOrder : 0);
        });
        for (size_t k = 0; k < batch.size(); ++k) {
            Component* c = batch[k];
            if (!c || c->destroyed_) continue;
            // Cleared before the test below, so a component that is switched off right now can be
            // queued again when it is next enabled.
            c->startQueued_ = false;
            if (c->started_ || !c->activeAndEnabled_) continue;
            c->started_ = true;
            c->onStart();
            if (c->destroyed_) continue;
            if (!c->noUpdate_ && c->updateIndex_ < 0) {
                c->updateIndex_ = static_cast<int32_t>(updateList_.size());
                updateList_.push_back(c);
            }
            if (!c->noLateUpdate_ && c->lateIndex_ < 0) {
                c->lateIndex_ = static_cast<int32_t>(lateList_.size());
                lateList_.push_back(c);
            }
        }
    }
}

void World::runPhase(std::vector<Component*>& list, bool late) {
    // Taken once: components that join the list during the walk get their first call in the next
    // frame. The list is read by index because such additions may move its storage.
    const size_t n = list.size();
    size_t holes = 0;
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c) {
            ++holes;
            continue;
        }
        if (!c->activeAndEnabled_) continue;
        if (late) {
            c->onLateUpdate();
            // The callback may set the flag to give up further calls. If it destroyed its
            // component instead, unregisterComponent has already emptied the place, which the
            // comparison notices.
            if (c->noLateUpdate_ && list[i] == c) {
                list[i] = nullptr;
                c->lateIndex_ = -1;
            }
        } else {
            c->onUpdate();
            if (c->noUpdate_ && list[i] == c) {
                list[i] = nullptr;
                c->updateIndex_ = -1;
            }
        }
    }
    // Done after the walk, when no index is in use, and only when it pays: 40 holes among 150
    // entries are closed up (160 > 150), 40 among 200 are not.
    if (holes > 32 && holes * 4 > n) compact(list, late);
}

void World::compact(std::vector<Component*>& list, bool late) {
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r) {
        Component* c = list[r];
        if (!c) continue;
        (late ? c->lateIndex_ : c->updateIndex_) = static_cast<int32_t>(w);
        list[w++] = c;
    }
    list.resize(w);
}

// ---------------------------------------------------------------- templates

SceneObject* World::cloneTree(const SceneObject& src, SceneObject* parent, std::vector<std::pair<RefBase, RefBase>>& map,
                             std::vector<SceneObject*>& made) {
    SceneObject& o = newObject(src.name_, parent, false);
    o.template_ = false;
    o.tag_ = src.tag_;
    o.activeSelf_ = src.activeSelf_;
    o.localPosition_ = src.localPosition_;
    o.localRotation_ = src.localRotation_;
    o.localScale_ = src.localScale_;
    o.activeInHierarchy_ = false;  // set by refreshActive once the whole tree exists
    made.push_back(&o);
    // Each pair leads from an original's handle to its copy's, for objects here and for components
    // below. instantiate uses the pairs to redirect references.
    map.emplace_back(src.refBase(), o.refBase());
    for (auto& c : src.components_) {
        if (c->destroyed_) continue;
        std::unique_ptr<Component> copy = c->type_->clone(*c);
        if (!copy) {
            Log::error("component " + c->type_->name + " cannot be copied; left out of the copy of " + src.name_);
            continue;
        }
        // Attach without queueing: the tree is activated as a whole below.
        Component& added = o.attach(std::move(copy), *c->type_);
        map.emplace_back(c->refBase(), added.refBase());
    }
    for (auto* ch : src.children_)
        if (!ch->destroyed_) cloneTree(*ch, &o, map, made);
    return &o;
}

SceneObject& World::instantiate(const SceneObject& original, SceneObject* parent) {
    // A root's local values are its world values, and a template is copied with its own local
    // ones. Other objects hand over their world pose, because the copy is first built without a
    // parent.
    return instantiate(original, original.template_ || !original.parent_ ? original.localPosition_ : original.position(),
                       original.template_ || !original.parent_ ? original.localRotation_ : original.rotation(), parent);
}

SceneObject& World::instantiate(const SceneObject& original, const glm::vec3& position, const glm::quat& rotation,
                               SceneObject* parent) {
    std::vector<std::pair<RefBase, RefBase>> map;
    std::vector<SceneObject*> made;
    const bool wasLoading = loading_;
    loading_ = true;  // hold activation until handles are remapped
    SceneObject* copy = cloneTree(original, nullptr, map, made);
    // Remap handles that point inside the copied subtree.
    struct Remap : RefVisitor {
        std::unordered_map<uint64_t, RefBase> table;
        static uint64_t key(const RefBase& r) {
            // The kind takes bit 0, gen starts at bit 1 and slot at bit 33, so an object and a
            // component with equal slot and gen get different keys. Slot 3 and gen 2 give (3 <<
            // 33) + 4 for an object and one more for a component.
            return (static_cast<uint64_t>(r.slot) << 33) ^ (static_cast<uint64_t>(r.gen) << 1) ^
                   (r.kind == RefBase::Kind::Component ? 1u : 0u);
        }
        void visit(RefBase& r) override {
            if (r.isNull()) return;
            auto it = table.find(key(r));
            // A handle that is not in the table points outside the copied tree and is left as it
            // is, so the copy shares that target with the original.
            if (it != table.end() && it->second.kind == r.kind) {
                r.slot = it->second.slot;
                r.gen = it->second.gen;
            }
        }
    } remap;
    for (auto& [from, to] : map) remap.table.emplace(Remap::key(from), to);
    for (SceneObject* o : made)
        for (auto& c : o->components_) c->visitRefs(remap);
    // The copy has no parent yet, so the local values set here are world values. setParent then
    // works out the local ones: under an unrotated, unscaled parent at x = 10, a position of x =
    // 12 becomes 2.
    copy->setLocalPosition(position);
    copy->setLocalRotation(rotation);
    if (parent) copy->setParent(parent, true);
    // Put back rather than set to false: inside loadScene's setup, loading goes on and activation
    // keeps waiting for its end.
    loading_ = wasLoading;
    refreshActive(*copy);
    return *copy;
}

// ---------------------------------------------------------------- destruction

void World::destroy(SceneObject& object) {
    if (object.destroyed_ || object.pendingDestroy_) return;
    // Keeps an object from entering the queue twice.
    object.pendingDestroy_ = true;
    destroyQueue_.push_back(&object);
}

void World::destroy(Component& component) {
    if (component.destroyed_) return;
    // A component may be queued more than once; destroyComponentNow returns at once for the later
    // entries.
    componentDestroyQueue_.push_back(&component);
}

void World::destroyImmediate(SceneObject& object) { destroyNow(object); }

void World::destroyImmediate(Component& c) { destroyComponentNow(c); }

int World::addDestroyListener(std::function<void(SceneObject&)> fn) {
    destroyListeners_.emplace_back(nextListener_, std::move(fn));
    return nextListener_++;
}

void World::removeDestroyListener(int id) {
    destroyListeners_.erase(std::remove_if(destroyListeners_.begin(), destroyListeners_.end(),
                                           [id](auto& p) { return p.first == id; }),
                            destroyListeners_.end());
}

void World::destroyNow(SceneObject& root) {
    if (root.destroyed_) return;
    sweepNeeded_ = true;
    std::vector<SceneObject*> subtree;
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (o->destroyed_) continue;
        // The whole subtree is flagged before any moment runs, so a moment that destroys one of
        // these objects again finds nothing to do.
        o->destroyed_ = true;
        subtree.push_back(o);
        for (auto* ch : o->children_) stack.push_back(ch);
    }
    // 1. Disabled moments while everything still exists.
    for (SceneObject* o : subtree) {
        o->activeInHierarchy_ = false;
        for (auto& c : o->components_) {
            if (c->activeAndEnabled_) {
                c->activeAndEnabled_ = false;
                c->onDisabled();
            }
        }
    }
    // Walks a copy of the list, so a listener may add or remove listeners. They are told after the
    // disabled moments and before any destroyed moment of this subtree.
    for (auto& [id, fn] : std::vector(destroyListeners_))
        for (SceneObject* o : subtree) fn(*o);
    // 2. Destroyed moments, then the handles die.
    for (SceneObject* o : subtree) {
        for (auto& c : o->components_) {
            if (c->destroyed_) continue;
            c->destroyed_ = true;
            // A component that was never active had no created moment, so it gets no destroyed one
            // either.
            if (c->created_) c->onDestroyed();
            unregisterComponent(*c);
        }
    }
    // Only the root has to leave its parent's list. The links inside the subtree can stay, as all
    // of it goes together.
    if (root.parent_ && !root.parent_->destroyed_) {
        auto& sib = root.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &root), sib.end());
    }
    for (SceneObject* o : subtree) {
        noteSweep(*o);  // while its slot is still its own
        objectHandles_.erase(Handle{o->slot_, o->gen_});
        --liveObjects_;
    }
    // Memory is freed at the end of the frame, when no moment is running.
}

void World::destroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    sweepNeeded_ = true;
    // A destroyed object takes its components with it when it is freed, and its slot may already
    // belong to another object by now.
    if (!c.object_->destroyed_) noteSweep(*c.object_);
    if (c.activeAndEnabled_) {
        c.activeAndEnabled_ = false;
        c.onDisabled();
    }
    c.destroyed_ = true;
    if (c.created_) c.onDestroyed();
    unregisterComponent(c);
}

void World::processDestroyQueue() {
    int rounds = 0;
    // Destroyed moments may ask for more destruction, which takes another round. After 100 rounds
    // the rest waits for the next frame.
    while ((!destroyQueue_.empty() || !componentDestroyQueue_.empty()) && rounds++ < 100) {
        std::vector<SceneObject*> objs;
        objs.swap(destroyQueue_);
        for (SceneObject* o : objs) destroyNow(*o);  // destroyed objects are not freed before reap
        std::vector<Component*> comps;
        comps.swap(componentDestroyQueue_);
        for (Component* c : comps) destroyComponentNow(*c);
    }
}

// doReload looks at the flag on roots only, so it is set there and keeps the whole tree, not just
// this object.
void World::keepAcrossReload(SceneObject& object) { object.root()->survivesReload_ = true; }

// ---------------------------------------------------------------- scene

void World::loadScene(std::function<void(World&)> setup) {
    current_ = this;
    sceneSetup_ = std::move(setup);
    // Holds activation during the setup, so every object it makes exists before the first created
    // moment runs.
    loading_ = true;
    if (sceneSetup_) sceneSetup_(*this);
    loading_ = false;
    ++sceneLoads_;
    flushPendingActivation();
}

void World::doReload() {
    // Cleared first, so a request made during the teardown or the new setup counts for the next
    // frame.
    reloadRequested_ = false;
    // By index: moments run while tearing down may make objects (they belong to the old scene).
    for (size_t i = 0; i < objects_.size(); ++i) {
        SceneObject* o = objects_[i].get();
        if (o && !o->destroyed_ && !o->parent_ && !o->template_ && !o->survivesReload_) destroyNow(*o);
    }
    // Templates belong to the scene too.
    for (size_t i = 0; i < objects_.size(); ++i) {
        SceneObject* o = objects_[i].get();
        if (o && !o->destroyed_ && !o->parent_ && o->template_ && !o->survivesReload_) destroyNow(*o);
    }
    for (auto* s : std::vector(systems_)) s->sceneUnloaded(*this);
    // Comes after the teardown, when the old owners' handles are dead, so what was scheduled by
    // surviving objects stays.
    scheduler_.dropDead();
    // Passed by value: loadScene gets its own copy and can move it into the member it came from.
    loadScene(sceneSetup_);
}

// ---------------------------------------------------------------- frame

const std::vector<EngineSystem*>& World::systemsNow() {
    // A snapshot for one loop over the systems, so a system may add or remove systems while it is
    // called. Reusing the member saves an allocation per loop.
    stepSystems_.assign(systems_.begin(), systems_.end());
    return stepSystems_;
}

void World::step(float dt) {
    current_ = this;
    if (dt < 0.f) dt = 0.f;
    time_.unscaledDeltaTime = dt;
    // Only game time is scaled: a dt of 0.02 at timeScale 0.5 adds 0.01 to time and 0.02 to
    // unscaledTime.
    time_.deltaTime = dt * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += dt;
    inPhase_ = true;

    flushPendingActivation();
    for (auto* s : systemsNow()) s->beginFrame(*this);
    runStarts();

    physicsAccumulator_ += time_.deltaTime;
    int steps = 0;
    // Runs as many whole steps as fit and keeps the remainder: if the step were 0.02, 0.05 would
    // give two steps and leave 0.01. The small tolerance lets a sum that rounding left just short
    // of a step still count.
    while (physicsAccumulator_ + 1e-9 >= GameTime::kFixedStep && steps < 10) {
        physicsAccumulator_ -= GameTime::kFixedStep;
        time_.fixedDeltaTime = GameTime::kFixedStep;
        for (auto* s : systemsNow()) s->fixedStep(*this, GameTime::kFixedStep);
        // A separate loop, so that every system has finished its step before any event is handed
        // out.
        for (auto* s : systemsNow()) s->deliverEvents(*this);  // trigger dispatch
        ++steps;
    }
    if (steps == 10) physicsAccumulator_ = 0.0;  // a long stall: drop the backlog
    runStarts();  // components made by trigger handlers start before their first frame

    runPhase(updateList_, false);
    // Delays are measured in scaled game time, so they stretch and shrink with timeScale. The
    // frame number holds back routines that suspended during this same frame.
    scheduler_.runDue(time_.time, time_.frameCount);
    for (auto* s : systemsNow()) s->afterUpdate(*this);
    runPhase(lateList_, true);

    processDestroyQueue();
    // Placed after both update walks, so the teardown never empties lists that are being walked.
    if (reloadRequested_) doReload();
    inPhase_ = false;
    for (auto* s : systemsNow()) s->endFrame(*this);

    // A destroy requested for something that a reload (or a destroyed moment) has torn down since
    // must not outlive the memory freed below.
    destroyQueue_.erase(std::remove_if(destroyQueue_.begin(), destroyQueue_.end(),
                                       [](const SceneObject* o) { return o->destroyed_; }),
                        destroyQueue_.end());
    componentDestroyQueue_.erase(std::remove_if(componentDestroyQueue_.begin(), componentDestroyQueue_.end(),
                                                [](const Component* c) { return c->destroyed_; }),
                                 componentDestroyQueue_.end());
    // Free the memory of destroyed objects and components (a frame that destroyed nothing skips
    // it).
    if (sweepNeeded_) {
        sweepNeeded_ = false;
        freeDestroyed();
    }
    ++time_.frameCount;
}

void World::noteSweep(const SceneObject& object) {
    // Notes the place in objects_, not the pointer. This must happen before the handle is erased,
    // because a new object on the same slot would overwrite the index.
    if (object.slot_ < objectIndex_.size()) sweepAt_.push_back(objectIndex_[object.slot_]);
}

void World::freeDestroyed() {
    // Only the places noted when something was destroyed are visited, in the order of objects_
    // (the order a walk over every object frees them in). Components are destroyed one by one
    // only through destroyComponentNow; those of a destroyed object go with it.
    std::sort(sweepAt_.begin(), sweepAt_.end());
    // An object that lost several components, or a component and then itself, was noted more than
    // once.
    sweepAt_.erase(std::unique(sweepAt_.begin(), sweepAt_.end()), sweepAt_.end());
    for (const uint32_t at : sweepAt_) {
        if (at >= objects_.size()) continue;
        auto& o = objects_[at];
        if (!o) continue;
        if (o->destroyed_) {
            // Leaves a hole, so the places still to be visited in sweepAt_ stay right. Closing up
            // waits until that list is empty.
            o.reset();
            ++objectHoles_;
            continue;
        }
        auto& comps = o->components_;
        comps.erase(std::remove_if(comps.begin(), comps.end(), [](auto& c) { return c->destroyed_; }), comps.end());
    }
    sweepAt_.clear();
    // Freed places are closed up once they are many (every walk over objects_ passes over them).
    if (objectHoles_ > 32 && objectHoles_ * 4 > objects_.size()) {
        objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
        objectHoles_ = 0;
        // Every object may have moved, so the whole index is written again; madeBefore and
        // noteSweep rely on it.
        for (size_t i = 0; i < objects_.size(); ++i) objectIndex_[objects_[i]->slot_] = static_cast<uint32_t>(i);
    }
}

void World::setPaused(bool paused) {
    if (paused == paused_) return;
    // Set before the handlers run, so a handler that asks for the same state again returns at
    // once.
    paused_ = paused;
    for (size_t k = 0; k < objects_.size(); ++k) {  // by index: a handler may make objects
        SceneObject* o = objects_[k].get();
        if (!o || o->destroyed_ || !o->activeInHierarchy_) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (!c->activeAndEnabled_) continue;
            if (paused) c->onPause(); else c->onResume();
        }
    }
}

void World::dispatchTriggerEnter(SceneObject& object, Collider& other) {
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        // Tested for each component just before its call, so a handler that switches off or
        // destroys a later component keeps it from hearing this event.
        if (c->activeAndEnabled_ && !c->destroyed_) c->onTriggerEnter(other);
    }
}

void World::dispatchTriggerStay(SceneObject& object, Collider& other) {
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        if (c->activeAndEnabled_ && !c->destroyed_) c->onTriggerStay(other);
    }
}

void World::dispatchTriggerExit(SceneObject& object, Collider& other) {
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        if (c->activeAndEnabled_ && !c->destroyed_) c->onTriggerExit(other);
    }
}

}  // namespace sp
