#include "engine/render/MainCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace sp {

MainCamera* MainCamera::findMain(const World& world) { return world.findFirst<MainCamera>(); }

float MainCamera::effectiveFieldOfViewY() const {
    if (fieldOfViewX <= 0.0f) return fieldOfViewY;
    const float aspect = static_cast<float>(viewport_.x) / static_cast<float>(viewport_.y);
    const float halfX = glm::radians(std::min(fieldOfViewX, 170.0f)) * 0.5f;
    const float y = glm::degrees(2.0f * std::atan(std::tan(halfX) / aspect));
    return std::clamp(y, minFieldOfViewY, std::max(minFieldOfViewY, maxFieldOfViewY));
}

Camera MainCamera::camera() const {
    Camera c;
    c.setViewport(viewport_.x, viewport_.y);
    c.setFieldOfViewY(effectiveFieldOfViewY());
    c.setClipPlanes(nearPlane, farPlane);
    c.setPosition(gameObject().position());
    c.setRotation(gameObject().rotation());
    return c;
}

}  // namespace sp
