#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace sp {

class World;
class TransformWatch;

/// A scene object: name, tag, active flag, a place in the hierarchy, a local transform and the
/// components it owns. Objects belong to their World; hold them by Ref<SceneObject>.
class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    World& world() const { return *world_; }
    Ref<SceneObject> ref() { return Ref<SceneObject>(this); }
    RefBase refBase() const { return RefBase{slot_, gen_, RefBase::Kind::Object}; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    /// Itself and every ancestor active (a template and its subtree never are).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    bool isTemplate() const { return template_; }
    bool isDestroyed() const { return destroyed_; }

    // Hierarchy.
    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    SceneObject* child(int index) const;
    /// Re-parents (nullptr: a root). keepWorld keeps the world position, rotation and scale.
    void setParent(SceneObject* parent, bool keepWorld = true);
    SceneObject* root();
    bool isDescendantOf(const SceneObject& other) const;

    // Local transform.
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    // Setting the value the transform already has (to the bit) changes nothing and keeps the
    // world transforms below it.
    void setLocalPosition(const glm::vec3& p) {
        if (sameBits(localPosition_, p)) return;
        localPosition_ = p;
        markTransformDirty();
    }
    void setLocalRotation(const glm::quat& q) {
        if (sameBits(localRotation_, q)) return;
        localRotation_ = q;
        markTransformDirty();
    }
    void setLocalScale(const glm::vec3& s) {
        if (sameBits(localScale_, s)) return;
        localScale_ = s;
        markTransformDirty();
    }
    void setLocalEulerAngles(const glm::vec3& degrees);
    glm::vec3 localEulerAngles() const;

    // World transform, derived from the parents. It is kept between reads and worked out again
    // (from the parent's kept one) only after a local transform in the chain or the parent changed.
    glm::vec3 position() const;
    void setPosition(const glm::vec3& worldPosition);
    glm::quat rotation() const;
    void setRotation(const glm::quat& worldRotation);
    /// World rotation as Euler angles in degrees, each in [0, 360) (yaw about +Y, then pitch about +X, then roll about +Z).
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const;
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const;
    /// A count that moves on whenever the world transform changes after having been read: equal
    /// counts around a stretch of time mean the world transform stayed as it was.
    uint32_t transformVersion() const { return transformVersion_; }
    glm::vec3 forward() const;  ///< world +Z of the object
    glm::vec3 up() const;
    glm::vec3 right() const;
    /// Turns the object so its forward axis points along dir (with the given up).
    void lookAlong(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));

    // Components.
    template <class T, class... Args>
    T& addComponent(Args&&... args);
    template <class T> T* getComponent() const;
    template <class T> T* getComponentInParent() const;  ///< itself first, then the ancestors
    /// Components of type T on this object and its descendants (active ones unless includeInactive).
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    /// Removes and frees a component at once.
    void removeComponent(Component& c);

private:
    friend class World;
    friend class TransformWatch;
    SceneObject(World& world, std::string name);
    Component& attach(std::unique_ptr<Component> c, const ComponentType& type);
    template <class T> void collectInChildren(std::vector<T*>& out, bool includeInactive) const;
    template <class T> static bool sameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
    /// Marks the kept world transform of this object and its subtree out of date. An object that
    /// is out of date has every descendant out of date too, so the walk stops at one that already is.
    /// A watched object (TransformWatch) that was out of date already is still heard of.
    void markTransformDirty() {
        if (!transformDirty_) markSubtreeDirty();
        else if (transformWatch_ && !transformHeard_) tellWatch();
    }
    void markSubtreeDirty();
    void tellWatch();
    /// Brings the kept world matrix, rotation and scale up to date (parents first).
    void updateWorldTransform() const;

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool template_ = false;
    bool destroyed_ = false;
    bool pendingDestroy_ = false;
    bool survivesReload_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    glm::vec3 localPosition_{0.f};
    glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 localScale_{1.f};
    std::vector<std::unique_ptr<Component>> components_;
    // The kept world transform. A destroyed object is left out of its parent's children and so
    // would not hear of the parent moving: it works its transform out on every read instead.
    mutable glm::mat4 worldMatrix_{1.f};
    mutable glm::mat4 worldInverse_{1.f};
    mutable glm::quat worldRotation_{1.f, 0.f, 0.f, 0.f};
    mutable glm::vec3 worldScale_{1.f};
    mutable bool transformDirty_ = true;
    uint32_t transformVersion_ = 0;
    mutable bool inverseDirty_ = true;
    bool transformHeard_ = false;               // on transformWatch_'s list of changed objects
    TransformWatch* transformWatch_ = nullptr;  // who hears of world transform changes, if anyone
};

/// Degrees in [0, 360).
float wrapDegrees360(float degrees);
/// Quaternion from Euler angles in degrees (yaw Y, pitch X, roll Z applied as Y * X * Z).
glm::quat quatFromEuler(const glm::vec3& degrees);
/// Euler angles in degrees in [0, 360) of a quaternion (inverse of quatFromEuler).
glm::vec3 eulerFromQuat(const glm::quat& q);

// ---- templates ----

template <class T, class... Args>
T& SceneObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from sp::Component");
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attach(std::move(c), componentTypeOf<T>());
    return *raw;
}

template <class T>
T* SceneObject::getComponent() const {
    for (auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
T* SceneObject::getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (auto* t = o->getComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
void SceneObject::collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !template_) return;
    if (!includeInactive && template_) return;
    for (auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (auto* ch : children_) ch->collectInChildren(out, includeInactive);
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collectInChildren(out, includeInactive);
    return out;
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
    auto all = getComponentsInChildren<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

template <class T>
Ref<T>::Ref(T* target) {
    kind = kindOf();
    if (target) {
        RefBase b = target->refBase();
        slot = b.slot;
        gen = b.gen;
    }
}

template <class T> T* Component::getComponent() const { return object_->getComponent<T>(); }
template <class T> T* Component::getComponentInParent() const { return object_->getComponentInParent<T>(); }
template <class T> std::vector<T*> Component::getComponentsInChildren(bool includeInactive) const {
    return object_->getComponentsInChildren<T>(includeInactive);
}

}  // namespace sp
