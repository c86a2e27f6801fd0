#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/ComponentType.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace sp {

class SceneObject;
class World;
class Collider;
struct GameTime;

/// Base of every component. Override the moments you need; a moment you do not override costs
/// nothing per frame (the world drops a component from a phase list the first time it finds the
/// default implementation there).
///
/// Moments, in the order the world calls them:
///  - onCreated: once, the first time the object is active (for a loaded scene or a template copy,
///    every created moment of the batch runs before any started moment);
///  - onEnabled / onDisabled: when the component becomes active-and-enabled or stops being so;
///  - onStart: once, before the component's first frame, only while active;
///  - onUpdate: every frame; onLateUpdate: after every frame's onUpdate;
///  - onTriggerEnter / Stay / Exit: contacts of a trigger volume, with the other collider;
///  - onPause / onResume: the application lost or regained focus;
///  - onDestroyed: just before the component is freed.
/// Components must be copy-constructible (template copies copy their fields) and list their handle
/// fields in visitRefs().
class Component {
public:
    Component() = default;
    Component(const Component&);
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    SceneObject& object() const { return *object_; }
    World& world() const { return *world_; }
    const GameTime& time() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    /// Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const { return activeAndEnabled_; }
    /// Destroyed (lookups no longer find it; its memory is freed at the end of the frame).
    bool isDestroyed() const { return destroyed_; }

    /// Lookup shorthands on the component's object.
    template <class T> T* getComponent() const;
    template <class T> T* getComponentInParent() const;
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;

    // Delayed calls of this component's methods by name, on game time.
    void invoke(std::string_view method, float delay);
    void invokeRepeating(std::string_view method, float delay, float period);
    void cancelInvoke(std::string_view method);
    void cancelInvoke();
    bool isInvoking(std::string_view method) const;

    /// Starts a routine owned by this component; it runs at once up to its first wait.
    void startRoutine(Routine routine);

    const ComponentType& type() const { return *type_; }
    /// The handle's slot data for this component.
    RefBase refBase() const;

    /// Lists the handle fields (for template copies). Call the base in derived classes that
    /// inherit handle fields from a parent class other than Component.
    virtual void visitRefs(RefVisitor&) {}

protected:
    /// For an every-frame moment that only the eye needs: called from onUpdate while the world's
    /// visuals are not wanted, it takes the component out of the every-frame moments until they
    /// are wanted again (it then comes back, after the components that kept on).
    void restUntilSeen();

    virtual void onCreated() {}
    virtual void onEnabled() {}
    virtual void onDisabled() {}
    virtual void onStart() {}
    virtual void onUpdate();
    virtual void onLateUpdate();
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onPause() {}
    virtual void onResume() {}
    virtual void onDestroyed() {}

private:
    friend class World;
    friend class SceneObject;

    SceneObject* object_ = nullptr;
    World* world_ = nullptr;  ///< the object's world, set when the component is attached
    const ComponentType* type_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
    int32_t updateIndex_ = -1;
    int32_t lateIndex_ = -1;
    bool enabled_ = true;
    bool activeAndEnabled_ = false;
    bool created_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;
    bool noUpdate_ = false;
    bool noLateUpdate_ = false;
    bool resting_ = false;  ///< out of the every-frame moments until visuals are wanted
};

}  // namespace sp
