#pragma once
#include <glm/vec3.hpp>

#include "engine/nav/NavSurface.h"

namespace sp::navtest {

/// A flat floor box of size x size metres, 0.2 m thick, its top at y = 0.
inline NavBox floor(float size, glm::vec3 centre = glm::vec3(0.0f)) {
    return NavBox{centre + glm::vec3(0.0f, -0.1f, 0.0f), glm::vec3(size * 0.5f, 0.1f, size * 0.5f), 0.0f};
}

/// A 1 m high obstacle standing on the floor.
inline NavBox obstacle(glm::vec3 footCentre, float halfX, float halfZ, float yaw = 0.0f) {
    return NavBox{footCentre + glm::vec3(0.0f, 0.5f, 0.0f), glm::vec3(halfX, 0.5f, halfZ), yaw};
}

/// True when p (horizontally) lies inside the axis-aligned footprint grown by margin.
inline bool insideFootprint(const glm::vec3& p, const NavBox& box, float margin) {
    return p.x > box.centre.x - box.halfExtents.x - margin && p.x < box.centre.x + box.halfExtents.x + margin &&
           p.z > box.centre.z - box.halfExtents.z - margin && p.z < box.centre.z + box.halfExtents.z + margin;
}

}  // namespace sp::navtest
