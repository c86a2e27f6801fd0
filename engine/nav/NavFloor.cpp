/*
 * Places a local box in the world by the object's full matrix, but keeps only yaw of its rotation.
 */
#include "engine/nav/NavFloor.h"

#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/SceneObject.h"

namespace sp {

NavBox navBoxOnObject(const SceneObject& object, const glm::vec3& size, const glm::vec3& center) {
    const glm::mat4 world = object.localToWorld();
    const glm::vec3 worldCentre = glm::vec3(world * glm::vec4(center, 1.0f));
    const glm::vec3 scale = glm::abs(object.lossyScale());
    // Yaw from where the object's local +x points, seen from above.
    const glm::vec3 axisX = glm::vec3(world * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    // An axis of (0, 0, -1) gives atan2(1, 0), 90 degrees, matching boxCorners' turn about +y.
    const float yaw = glm::degrees(std::atan2(-axisX.z, axisX.x));
    // Mirrored scales must not yield negative half extents: floorTriangles would emit only a top.
    return NavBox{worldCentre, glm::abs(size) * 0.5f * scale, yaw};
}

NavBox NavFloor::worldBox() const { return navBoxOnObject(object(), size, center); }

}  // namespace sp
