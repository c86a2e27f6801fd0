/*
 * Builds a Camera on request from the object's transform and this component's settings, widening
 * the vertical field of view on narrow viewports.
 */
#include "engine/render/MainCamera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace sp {

MainCamera* MainCamera::findMain(const World& world) { return world.findFirst<MainCamera>(); }

float MainCamera::effectiveFieldOfViewY() const {
    const float aspect = static_cast<float>(viewport_.x) / static_cast<float>(viewport_.y);
    if (minAspect <= 0.0f || aspect >= minAspect) return fieldOfViewY;
    // View width follows tanHalf times aspect, so the tangent is scaled, not the angle: 50 degrees
    // with minAspect 0.5625 and aspect 0.45 gives about 60.5.
    const float tanHalf = std::tan(glm::radians(fieldOfViewY) * 0.5f) * minAspect / aspect;
    return std::min(glm::degrees(2.0f * std::atan(tanHalf)), 120.0f);
}

Camera MainCamera::camera() const {
    Camera c;
    c.setViewport(viewport_.x, viewport_.y);
    c.setFieldOfViewY(effectiveFieldOfViewY());
    c.setClipPlanes(nearPlane, farPlane);
    c.setPosition(object().position());
    c.setRotation(object().rotation());
    return c;
}

}  // namespace sp
