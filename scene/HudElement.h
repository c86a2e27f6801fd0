#pragma once
#include <glm/glm.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace sp {

/// A new HUD element of type T on its own object under parent, placed by anchor (fractions of the
/// screen), offset and size (canvas units).
template <class T>
T& hudElement(World& w, SceneObject& parent, const char* name, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size) {
    SceneObject& o = w.createObject(name, &parent);
    T& e = o.addComponent<T>();
    e.anchor = anchor;
    e.offset = offset;
    e.size = size;
    return e;
}

}  // namespace sp
