#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/Camera.h"

namespace sp {

/// The part of the world a fixed-angle camera may show: the level's ground (a rectangle in x
/// and z at y 0) and the backdrop standing along its far (+z) edge up to `backdropHeight`. Beyond
/// that lies nothing, so a camera held inside shows the level and not the empty clear colour.
struct CameraBounds {
    float minX = 0.f, maxX = 0.f;
    float minZ = 0.f, maxZ = 0.f;
    float backdropHeight = 0.f;

    bool empty() const { return maxX <= minX || maxZ <= minZ; }
    /// The camera position nearest to `goal` (same height, same rotation and screen as `camera`)
    /// whose screen corners meet the ground or the backdrop inside the bounds. Where the screen
    /// sees more than the level holds along an axis, the camera is centred on it.
    glm::vec3 clamp(const Camera& camera, glm::vec3 goal) const;

    /// The directions through the screen's corners depend on the camera's rotation, field of view
    /// and screen only, not on its position: worked out again only when one of those changes.
    struct Corners {
        bool valid = false;
        glm::quat rotation{1.f, 0.f, 0.f, 0.f};
        float fovY = 0.f;
        glm::ivec2 viewport{0};
        glm::vec3 bottomLeft{0.f}, bottomRight{0.f}, topLeft{0.f}, topRight{0.f};
    };
    const Corners& cornersOf(const Camera& camera) const;
    /// Last: the bounds are still written as {minX, maxX, minZ, maxZ, backdropHeight}.
    mutable Corners corners_{};
};

}  // namespace sp
