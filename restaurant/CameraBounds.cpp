#include "restaurant/CameraBounds.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace sp {
namespace {

/// Keeps v inside [lo, hi]; an empty range gives its middle.
float clampOrCentre(float v, float lo, float hi) {
    if (lo > hi) return 0.5f * (lo + hi);
    return std::clamp(v, lo, hi);
}

template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

const CameraBounds::Corners& CameraBounds::cornersOf(const Camera& camera) const {
    const glm::quat rotation = camera.rotation();
    const float fovY = camera.fieldOfViewY();
    const glm::ivec2 viewport = camera.viewport();
    Corners& k = corners_;
    if (k.valid && sameBits(k.rotation, rotation) && sameBits(k.fovY, fovY) && k.viewport == viewport) return k;
    const glm::vec2 size = glm::vec2(viewport);
    k.bottomLeft = camera.screenPointToRay({0.f, 0.f}).direction;
    k.bottomRight = camera.screenPointToRay({size.x, 0.f}).direction;
    k.topLeft = camera.screenPointToRay({0.f, size.y}).direction;
    k.topRight = camera.screenPointToRay({size.x, size.y}).direction;
    k.rotation = rotation;
    k.fovY = fovY;
    k.viewport = viewport;
    k.valid = true;
    return k;
}

glm::vec3 CameraBounds::clamp(const Camera& camera, glm::vec3 goal) const {
    if (empty()) return goal;
    // Directions through the screen's corners (they do not depend on the position).
    const Corners& k = cornersOf(camera);
    const glm::vec3 bottomLeft = k.bottomLeft;
    const glm::vec3 bottomRight = k.bottomRight;
    const glm::vec3 topLeft = k.topLeft;
    const glm::vec3 topRight = k.topRight;
    const float h = goal.y;
    const float inf = std::numeric_limits<float>::infinity();

    // Depth: the bottom edge meets the ground no nearer than minZ; the top edge meets the
    // backdrop's plane no higher than the backdrop (or the ground before it).
    float zLow = -inf, zHigh = inf;
    for (const glm::vec3& d : {bottomLeft, bottomRight})
        if (d.y < 0.f) zLow = std::max(zLow, minZ - d.z * h / -d.y);
    if (topLeft.y < 0.f && topLeft.z > 0.f) zHigh = maxZ - (h - backdropHeight) * topLeft.z / -topLeft.y;
    glm::vec3 out = goal;
    out.z = clampOrCentre(goal.z, zLow, zHigh);

    // Width: each corner's ray, up to where it meets the ground or the backdrop, stays between
    // minX and maxX.
    float xLow = -inf, xHigh = inf;
    for (const glm::vec3& d : {bottomLeft, bottomRight, topLeft, topRight}) {
        float t = d.y < 0.f ? h / -d.y : inf;
        if (d.z > 0.f) t = std::min(t, (maxZ - out.z) / d.z);
        if (t == inf || t < 0.f) continue;
        const float offset = d.x * t;
        xLow = std::max(xLow, minX - offset);
        xHigh = std::min(xHigh, maxX - offset);
    }
    out.x = clampOrCentre(goal.x, xLow, xHigh);
    return out;
}

}  // namespace sp
