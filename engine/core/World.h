#pragma once
#include <algorithm>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/core/GameTime.h"
#include "engine/core/HandleTable.h"
#include "engine/core/Random.h"
#include "engine/core/Scheduler.h"

namespace sp {

class PrefStore;
class Input;
class AudioDevice;
class Collider;

/// The running game world: every scene object, the frame driver and the engine services.
///
/// Frame order (World::step):
///  1. created moments of objects made since the last frame, then systems' beginFrame (input is
///     latched here)
///  2. started moments of new components: before physics, so a trigger handler never runs on a
///     component whose start has not set it up
///  3. fixed physics steps of 0.02 s of game time, each followed by its trigger dispatch (systems'
///     fixedStep, then deliverEvents), then the started moments of components made by trigger
///     handlers
///  4. every-frame moments
///  5. delayed calls and routines that are due
///  6. systems' afterUpdate (tweens, navigation)
///  7. after-frame moments
///  8. end-of-frame destruction, then a requested scene reload
///  9. systems' endFrame (the store's commit), then the memory of destroyed objects is freed
/// Rendering reads the world after step() returns.
///
/// One world exists at a time; handles resolve through World::current().
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* current();

    // ---- services (owned elsewhere; set by the app or the test fixture) ----
    void setPrefs(PrefStore* prefs) { prefs_ = prefs; }
    PrefStore& prefs() const;
    bool hasPrefs() const { return prefs_ != nullptr; }
    void setInput(Input* input) { input_ = input; }
    Input& input() const;
    void setAudio(AudioDevice* audio) { audio_ = audio; }
    AudioDevice* audio() const { return audio_; }
    Random& random() { return random_; }
    /// Whether work that only the eye sees is done every frame: character poses, the way-finding
    /// trail, billboards, the canvas's layout (then laid out when something reads it). On by
    /// default; a run that shows nothing (headless) turns it off. The simulation is the same
    /// either way.
    void setVisualsWanted(bool wanted);
    bool visualsWanted() const { return visualsWanted_; }
    /// Systems take part in every frame in the order added; the world does not own them.
    void addSystem(EngineSystem* system);
    void removeSystem(EngineSystem* system);
    /// The first system of type T (or derived from it), or null. Found once and kept until the
    /// systems change: components ask for systems several times per frame.
    template <class T> T* system() const {
        const size_t id = systemTypeId<T>();
        if (id >= systemCache_.size()) systemCache_.resize(id + 1);
        SystemCacheEntry& e = systemCache_[id];
        if (!e.known) {
            e.system = nullptr;
            for (auto* s : systems_)
                if (auto* t = dynamic_cast<T*>(s)) {
                    e.system = t;
                    break;
                }
            e.known = true;
        }
        return static_cast<T*>(e.system);
    }

    // ---- time ----
    const GameTime& time() const { return time_; }
    void setTimeScale(float scale) { time_.timeScale = scale < 0.f ? 0.f : scale; }
    float timeScale() const { return time_.timeScale; }

    // ---- objects ----
    /// A new active object (a root when parent is null). Its components see their created moment
    /// at the next activation point: the end of loadScene, or the start of the next frame.
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    /// A template: an inactive object tree outside the active scene, to be copied with instantiate.
    SceneObject& createTemplate(std::string name);
    /// Copies a template (or any object) with its subtree; handles that pointed inside the copied
    /// subtree point into the copy. The copy's created moments run at once (if it is active).
    SceneObject& instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    SceneObject& instantiate(const SceneObject& original, const glm::vec3& position, const glm::quat& rotation,
                            SceneObject* parent = nullptr);
    /// Destroys at the end of the current frame (now, when called between frames is fine too).
    void destroy(SceneObject& object);
    void destroy(Component& component);
    /// Destroys at once, children first. Safe inside any moment.
    void destroyImmediate(SceneObject& object);
    void destroyImmediate(Component& component);
    /// Keeps a root object (and its subtree) across scene reloads.
    void keepAcrossReload(SceneObject& object);
    /// Every live, non-template root object, in creation order.
    std::vector<SceneObject*> roots() const;
    /// Whether live object a was made before live object b (a comes first in roots() and every
    /// walk over the objects).
    bool madeBefore(const SceneObject& a, const SceneObject& b) const;
    size_t objectCount() const { return liveObjects_; }

    // ---- lookup ----
    /// The first active-and-enabled component of type T in the scene, or null (for the single
    /// component of a type; among several, the first made of the first class that matches).
    template <class T> T* findFirst() const;
    /// Every active-and-enabled component of type T.
    template <class T> std::vector<T*> findAll() const;
    /// Calls fn with every active-and-enabled component of type T, in the order of findAll,
    /// without making a list; fn may return false to stop there. fn must not add, remove, enable
    /// or disable components.
    template <class T, class Fn> void forEachActive(Fn&& fn) const;
    /// Calls fn with every component of type T that is not destroyed, switched on or not, on an
    /// active object or not, templates included, in the same order; the same rules for fn.
    template <class T, class Fn> void forEachOfType(Fn&& fn) const;
    SceneObject* findObject(std::string_view name) const;  ///< first active object with that name
    /// What root.getComponentInChildren<T>() finds (the first in the subtree's order, active
    /// objects only), found through the class's own components instead of a walk over the subtree:
    /// for a class with few components under a large subtree.
    template <class T> T* firstInSubtree(const SceneObject& root) const;
    /// What root.getComponentsInChildren<T>() finds, in the same order, found the same way.
    template <class T> std::vector<T*> allInSubtree(const SceneObject& root) const;

    // ---- scene ----
    /// Builds the active scene with setup (created moments of all its objects run at the end).
    void loadScene(std::function<void(World&)> setup);
    /// Rebuilds the active scene at the end of this frame; survivors keep their state.
    void requestReload() { reloadRequested_ = true; }
    int sceneLoads() const { return sceneLoads_; }

    // ---- frame ----
    /// Runs one frame of dt seconds of real time.
    void step(float dt);
    /// Application focus: onPause / onResume to every active component.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    Scheduler& scheduler() { return scheduler_; }
    /// The frame being run, or the last one run when called between frames (-1 before the first).
    int64_t currentFrame() const { return inPhase_ ? time_.frameCount : time_.frameCount - 1; }
    /// How many times a component has become active and enabled (made, switched on, or its object
    /// switched on). A caller that keeps what a walk over the scene found knows by a change of this
    /// number that the same walk could now find more.
    uint64_t switchedOnCount() const { return switchedOn_; }

    // ---- for engine modules ----
    /// Calls the trigger moment on every active-and-enabled component of object.
    void dispatchTriggerEnter(SceneObject& object, Collider& other);
    void dispatchTriggerStay(SceneObject& object, Collider& other);
    void dispatchTriggerExit(SceneObject& object, Collider& other);
    void* resolve(const RefBase& ref) const {
        const Handle h{ref.slot, ref.gen};
        if (ref.kind == RefBase::Kind::Object) {
            SceneObject* const* o = objectHandles_.get(h);
            return o ? *o : nullptr;
        }
        Component* const* c = componentHandles_.get(h);
        return c ? *c : nullptr;
    }
    /// Listeners told when an object is about to be freed (physics contacts, tweens).
    int addDestroyListener(std::function<void(SceneObject&)> fn);
    void removeDestroyListener(int id);

private:
    friend class SceneObject;
    friend class Component;
    struct SystemCacheEntry {
        EngineSystem* system = nullptr;
        bool known = false;
    };
    static size_t nextSystemTypeId() {
        static size_t next = 0;
        return next++;
    }
    template <class T> static size_t systemTypeId() {
        static const size_t id = nextSystemTypeId();
        return id;
    }
    mutable std::vector<SystemCacheEntry> systemCache_;
    bool sweepNeeded_ = false;  ///< something was destroyed since the memory was last freed

    SceneObject& newObject(std::string name, SceneObject* parent, bool isTemplate);
    void registerComponent(Component& c);
    void unregisterComponent(Component& c);
    void refreshActive(SceneObject& object);  // recompute activeInHierarchy for the subtree
    void componentActivity(Component& c);     // run created / enabled / disabled as needed
    void flushPendingActivation();
    void runStarts();
    void runPhase(std::vector<Component*>& list, bool late);
    void compact(std::vector<Component*>& list, bool late);
    void destroyNow(SceneObject& object);
    void destroyComponentNow(Component& c);
    void processDestroyQueue();
    void doReload();
    SceneObject* cloneTree(const SceneObject& src, SceneObject* parent, std::vector<std::pair<RefBase, RefBase>>& map,
                          std::vector<SceneObject*>& made);
    const std::vector<Component*>& componentsOfType(int typeId) const;
    template <class T> void scanAll(std::vector<T*>& out, bool firstOnly) const;
    template <class T> void collectInSubtree(const SceneObject& root, std::vector<T*>& out) const;
    /// What the lookups of one component class a know: whether class b is (or derives from) a,
    /// for every class b known so far (indexed by b: -1 not known yet, 0 no, 1 yes), and the
    /// classes that are, in id order. The list is worked out again only after a class's list of
    /// components has gone from empty to holding one (its relation may then become known).
    struct TypeQuery {
        std::vector<int8_t> relation;
        std::vector<uint32_t> matches;
        uint64_t stamp = ~uint64_t{0};
    };
    /// The classes that are (or derive from) class a and have had components, in id order.
    const std::vector<uint32_t>& typesMatching(int a, bool (*isA)(const Component*)) const;
    template <class T, class Fn> void walkType(Fn&& fn, bool activeOnly) const;
    // Each query is kept at its own address: a lookup may run inside another one's walk.
    mutable std::vector<std::unique_ptr<TypeQuery>> queries_;
    uint64_t typeListsFilled_ = 0;  ///< bumped whenever a class's list of components stops being empty

    static World* current_;

    PrefStore* prefs_ = nullptr;
    Input* input_ = nullptr;
    AudioDevice* audio_ = nullptr;
    Random random_{1};
    bool visualsWanted_ = true;
    std::vector<RefBase> resting_;  ///< components resting until visuals are wanted (restUntilSeen)
    uint64_t switchedOn_ = 0;
    std::vector<EngineSystem*> systems_;
    /// The systems as a frame's pass over them began (one that adds or removes a system does not
    /// change the pass); kept to save the copy's memory each time.
    std::vector<EngineSystem*> stepSystems_;
    const std::vector<EngineSystem*>& systemsNow();
    GameTime time_;
    double physicsAccumulator_ = 0.0;
    Scheduler scheduler_;

    // What the handles (Ref) of objects and components resolve through.
    HandleTable<SceneObject*> objectHandles_;
    HandleTable<Component*> componentHandles_;
    std::vector<std::unique_ptr<SceneObject>> objects_;  // owns every object, creation order (nulls compacted)
    /// Where each live object stands in objects_, by its handle's slot (kept until the slot is
    /// freed at the end of the frame; worked out again when objects_ is compacted).
    std::vector<uint32_t> objectIndex_;
    /// Places in objects_ to look at when the frame's memory is freed: objects destroyed, and
    /// objects that lost a component, since the last time.
    std::vector<uint32_t> sweepAt_;
    size_t objectHoles_ = 0;  ///< freed places in objects_ not compacted yet
    void noteSweep(const SceneObject& object);
    void freeDestroyed();
    size_t liveObjects_ = 0;
    std::vector<std::vector<Component*>> byType_;       // exact type id -> components, creation order
    std::vector<Component*> updateList_;
    std::vector<Component*> lateList_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> pendingActivation_;
    std::vector<SceneObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<std::pair<int, std::function<void(SceneObject&)>>> destroyListeners_;
    int nextListener_ = 1;
    std::function<void(World&)> sceneSetup_;
    bool loading_ = false;
    bool reloadRequested_ = false;
    bool paused_ = false;
    bool inPhase_ = false;
    bool tearingDown_ = false;  // the destructor runs
    int sceneLoads_ = 0;
};

template <class T, class Fn>
void World::walkType(Fn&& fn, bool activeOnly) const {
    // Walks the per-class lists of every component class that is T or derives from it; whether a
    // class does is found once with a dynamic_cast on one of its components and kept.
    const int query = componentTypeOf<T>().id;
    const TypeQuery* known = static_cast<size_t>(query) < queries_.size() ? queries_[static_cast<size_t>(query)].get() : nullptr;
    const std::vector<uint32_t>& types =
        known && known->stamp == typeListsFilled_
            ? known->matches
            : typesMatching(query, [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
    for (const uint32_t tid : types) {
        for (Component* c : byType_[tid]) {
            if (c->destroyed_ || (activeOnly && !c->activeAndEnabled_)) continue;
            if constexpr (std::is_void_v<decltype(fn(static_cast<T*>(c)))>)
                fn(static_cast<T*>(c));
            else if (!fn(static_cast<T*>(c)))
                return;
        }
    }
}

template <class T, class Fn>
void World::forEachActive(Fn&& fn) const {
    walkType<T>(std::forward<Fn>(fn), true);
}

template <class T, class Fn>
void World::forEachOfType(Fn&& fn) const {
    walkType<T>(std::forward<Fn>(fn), false);
}

template <class T>
void World::collectInSubtree(const SceneObject& root, std::vector<T*>& out) const {
    // Each candidate's place in the subtree's order: the child indices on its way down from root,
    // then its index among its object's components.
    struct Found {
        std::vector<size_t> place;
        T* component;
    };
    std::vector<Found> found;
    forEachOfType<T>([&](T* c) {
        const SceneObject* o = &c->object();
        std::vector<size_t> place;
        for (;;) {  // every object on the way down must be active and no template
            if (!o->activeInHierarchy() || o->isTemplate()) return;
            if (o == &root) break;
            const SceneObject* p = o->parent();
            if (!p) return;  // not under root
            const auto& siblings = p->children();
            place.push_back(static_cast<size_t>(std::find(siblings.begin(), siblings.end(), o) - siblings.begin()));
            o = p;
        }
        std::reverse(place.begin(), place.end());
        const auto& own = c->object().components();
        place.push_back(static_cast<size_t>(
            std::find_if(own.begin(), own.end(), [&](const auto& k) { return k.get() == c; }) - own.begin()));
        found.push_back({std::move(place), c});
    });
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // The child indices first: an ancestor's components come before its children's; at the
        // same object, the component index decides.
        const size_t na = a.place.size() - 1, nb = b.place.size() - 1;
        for (size_t i = 0; i < std::min(na, nb); ++i)
            if (a.place[i] != b.place[i]) return a.place[i] < b.place[i];
        if (na != nb) return na < nb;
        return a.place.back() < b.place.back();
    });
    for (const Found& f : found) out.push_back(f.component);
}

template <class T>
std::vector<T*> World::allInSubtree(const SceneObject& root) const {
    std::vector<T*> out;
    collectInSubtree(root, out);
    return out;
}

template <class T>
T* World::firstInSubtree(const SceneObject& root) const {
    std::vector<T*> out;
    collectInSubtree(root, out);
    return out.empty() ? nullptr : out.front();
}

template <class T>
void World::scanAll(std::vector<T*>& out, bool firstOnly) const {
    forEachActive<T>([&](T* c) {
        out.push_back(c);
        return !firstOnly;
    });
}

template <class T>
T* World::findFirst() const {
    std::vector<T*> out;
    scanAll(out, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> World::findAll() const {
    std::vector<T*> out;
    scanAll(out, false);
    return out;
}

}  // namespace sp
