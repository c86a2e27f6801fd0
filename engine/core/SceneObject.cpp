/*
 * Keeps an object's place in the scene tree and its transform. Local position, rotation and scale
 * are the source; the world matrix, rotation, scale and inverse are caches. Changes push dirty
 * flags down to the children, and reads pull fresh values by updating the parents first. World
 * setters convert into the parent's space and store local values. Components are owned here but
 * registered with and destroyed through the world.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/TransformWatch.h"
#include "engine/core/World.h"

namespace sp {

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}
SceneObject::~SceneObject() {
    if (transformWatch_) transformWatch_->unwatch(*this);
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A destroyed object only stores the flag; the world is not asked to refresh it.
    if (!destroyed_) world_->refreshActive(*this);
}

SceneObject* SceneObject::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

// An object counts as its own descendant, since the walk starts at this.
bool SceneObject::isDescendantOf(const SceneObject& other) const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (o == &other) return true;
    return false;
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->isDescendantOf(*this)) return;  // would make a cycle
    if (parent && parent->destroyed_) {
        Log::error("\"" + name_ + "\" cannot be moved under \"" + parent->name_ + "\", which is destroyed; it stays where it is");
        return;
    }
    // The world pose has to be read before the link changes, because these getters go through
    // parent_.
    const glm::vec3 wp = position();
    const glm::quat wr = rotation();
    const glm::vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    markTransformDirty();
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        // World scale is the product along the chain, so a world scale of 6 under a parent scale
        // of 2 needs a local scale of 3. An axis where the parent's scale is 0 cannot be divided
        // and takes the world value as it is.
        const glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.f);
        setLocalScale(glm::vec3(ps.x != 0.f ? ws.x / ps.x : ws.x, ps.y != 0.f ? ws.y / ps.y : ws.y,
                                ps.z != 0.f ? ws.z / ps.z : ws.z));
    }
    // The object takes over its new parent's template_, but keeps its own when it becomes a root.
    template_ = parent_ ? parent_->template_ : template_;
    if (!destroyed_) world_->refreshActive(*this);
}

void SceneObject::markSubtreeDirty() {
    transformDirty_ = true;
    ++transformVersion_;
    inverseDirty_ = true;
    // The watch is told only while transformHeard_ is unset, so repeated changes need not report
    // the same object again.
    if (transformWatch_ && !transformHeard_) transformWatch_->heard(*this);
    for (SceneObject* ch : children_) ch->markTransformDirty();
}

// Does not check for null: call it only when transformWatch_ is set.
void SceneObject::tellWatch() { transformWatch_->heard(*this); }

void SceneObject::updateWorldTransform() const {
    // A destroyed object ignores its clean flag and recomputes on every call.
    if (!transformDirty_ && !destroyed_) return;
    // Applied to a point from right to left: scale, then rotate, then translate.
    const glm::mat4 m = glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                        glm::scale(glm::mat4(1.f), localScale_);
    if (parent_) {
        parent_->updateWorldTransform();
        worldMatrix_ = parent_->worldMatrix_ * m;
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        // Scales multiply axis by axis without regard to rotation, so under a rotated, unevenly
        // scaled parent this only approximates what the matrix does.
        worldScale_ = parent_->worldScale_ * localScale_;
    } else {
        worldMatrix_ = m;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    transformDirty_ = false;
    // The inverse is left stale here and computed in worldToLocal() only when somebody asks for
    // it.
    inverseDirty_ = true;
}

glm::mat4 SceneObject::localToWorld() const {
    updateWorldTransform();
    return worldMatrix_;
}

glm::mat4 SceneObject::worldToLocal() const {
    updateWorldTransform();
    if (inverseDirty_) {
        worldInverse_ = glm::inverse(worldMatrix_);
        inverseDirty_ = false;
    }
    return worldInverse_;
}

// Needs only the parent's matrix, so reading the position does not rebuild this object's own.
glm::vec3 SceneObject::position() const {
    if (!parent_) return localPosition_;
    parent_->updateWorldTransform();
    return glm::vec3(parent_->worldMatrix_ * glm::vec4(localPosition_, 1.f));
}

void SceneObject::setPosition(const glm::vec3& p) {
    if (!parent_) {
        setLocalPosition(p);
        return;
    }
    setLocalPosition(glm::vec3(parent_->worldToLocal() * glm::vec4(p, 1.f)));
}

glm::quat SceneObject::rotation() const {
    if (!parent_) return localRotation_;
    updateWorldTransform();
    return worldRotation_;
}

void SceneObject::setRotation(const glm::quat& q) {
    // World rotation is parent * local, so local is inverse(parent) * q. Normalizing keeps
    // rounding errors from building up over repeated calls.
    setLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q);
}

glm::vec3 SceneObject::eulerAngles() const { return eulerFromQuat(rotation()); }
void SceneObject::setEulerAngles(const glm::vec3& d) { setRotation(quatFromEuler(d)); }
glm::vec3 SceneObject::localEulerAngles() const { return eulerFromQuat(localRotation_); }
void SceneObject::setLocalEulerAngles(const glm::vec3& d) { setLocalRotation(quatFromEuler(d)); }

glm::vec3 SceneObject::lossyScale() const {
    if (!parent_) return localScale_;
    updateWorldTransform();
    return worldScale_;
}

glm::vec3 SceneObject::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 SceneObject::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 SceneObject::right() const { return rotation() * glm::vec3(1, 0, 0); }

void SceneObject::lookAlong(const glm::vec3& fwd, const glm::vec3& upHint) {
    // A direction shorter than about 1e-6 cannot be normalized, so the rotation is left alone.
    if (glm::dot(fwd, fwd) < 1e-12f) return;
    const glm::vec3 z = glm::normalize(fwd);
    glm::vec3 x = glm::cross(upHint, z);
    // The cross product vanishes when upHint is parallel to the direction. Looking straight up
    // with a +Y hint, +Z steps in and gives x = (-1, 0, 0).
    if (glm::dot(x, x) < 1e-12f) x = glm::cross(glm::vec3(0, 0, 1), z);
    x = glm::normalize(x);
    // Recomputed from z and x, so the three axes are perpendicular even when upHint was not
    // perpendicular to fwd.
    const glm::vec3 y = glm::cross(z, x);
    setRotation(glm::normalize(glm::quat_cast(glm::mat3(x, y, z))));
}

Component& SceneObject::attach(std::unique_ptr<Component> c, const ComponentType& type) {
    Component& ref = *c;
    // Object and type are set before registerComponent(), so the world receives a component that
    // already knows both. Moving the unique_ptr does not move the component, so ref stays valid.
    ref.object_ = this;
    ref.type_ = &type;
    components_.push_back(std::move(c));
    world_->registerComponent(ref);
    return ref;
}

void SceneObject::removeComponent(Component& c) { world_->destroyImmediate(c); }

float wrapDegrees360(float d) {
    float r = std::fmod(d, 360.f);
    // fmod keeps the sign of d: -90 stays -90 and becomes 270 here. A tiny negative such as -1e-6
    // rounds to exactly 360 in the addition, which the next line turns into 0.
    if (r < 0.f) r += 360.f;
    if (r >= 360.f) r -= 360.f;
    return r;
}

glm::quat quatFromEuler(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    // Angles are in degrees; a vector is turned about Z first, then X, then Y. eulerFromQuat()
    // relies on this order.
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

namespace {
// Rounding of the quaternion round trip leaves 269.99998 for 270; snap values that are within a
// thousandth of a degree of a whole degree, so angles set in the scene read back as set.
float snapDegrees(float d) {
    const float w = wrapDegrees360(d);
    const float r = std::round(w);
    const float out = std::fabs(w - r) < 1e-3f ? r : w;
    // 359.9995 snaps to 360, which must come back as 0 to stay in [0, 360).
    return out >= 360.f ? out - 360.f : out;
}
}  // namespace

glm::vec3 eulerFromQuat(const glm::quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; rotation = Ry * Rx * Rz.
    const float m12 = m[2][1];
    float x, y, z;
    // m12 is -sin(x). Near 1 or -1, x is within about 0.26 degrees of a right angle, where Y and Z
    // turn about the same axis and cannot be told apart. The other branch then puts the whole turn
    // into y: (90, 30, 10) reads back as (90, 20, 0), which is the same rotation.
    if (std::fabs(m12) < 0.99999f) {
        x = std::asin(-m12);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        x = m12 < 0.f ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    return {snapDegrees(glm::degrees(x)), snapDegrees(glm::degrees(y)), snapDegrees(glm::degrees(z))};
}

}  // namespace sp
