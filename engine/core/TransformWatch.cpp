/*
 * Ties a watch to its objects through two fields on the object itself: the watch that has it, and
 * a flag that is set and cleared together with its place in the changed list. The flag spares
 * unwatch a search when the object is not listed.
 */
#include "engine/core/TransformWatch.h"

#include <algorithm>

#include "engine/core/SceneObject.h"

namespace sp {

TransformWatch::~TransformWatch() {
    for (SceneObject* o : changed_) {
        o->transformWatch_ = nullptr;
        o->transformHeard_ = false;
    }
}

void TransformWatch::watch(SceneObject& object) {
    if (object.transformWatch_) return;
    object.transformWatch_ = this;
    object.transformHeard_ = false;
}

void TransformWatch::unwatch(SceneObject& object) {
    if (object.transformWatch_ != this) return;
    object.transformWatch_ = nullptr;
    if (object.transformHeard_) {
        object.transformHeard_ = false;
        changed_.erase(std::find(changed_.begin(), changed_.end(), &object));
    }
}

bool TransformWatch::watches(const SceneObject& object) const { return object.transformWatch_ == this; }

void TransformWatch::clear() {
    // The objects stay watched; only their flags drop, so each can be listed again.
    for (SceneObject* o : changed_) o->transformHeard_ = false;
    changed_.clear();
}

void TransformWatch::heard(SceneObject& object) {
    object.transformHeard_ = true;
    changed_.push_back(&object);
}

}  // namespace sp
