/*
 * Turns a position, rotation, field of view, clip planes and pixel viewport into matrices, and
 * maps between world and screen. Both directions share the axes obtained by rotating unit vectors
 * with rotation_. worldToScreen goes through the two matrices, while screenPointToRay rebuilds the
 * same projection from the field of view and aspect, so the two must change together.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

namespace sp {

Camera::Camera() = default;

void Camera::setPitchYaw(float pitchDegrees, float yawDegrees) {
    const glm::quat yaw = glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0));
    const glm::quat pitch = glm::angleAxis(glm::radians(pitchDegrees), glm::vec3(1, 0, 0));
    // Pitch acts first, about the camera's own x, then yaw about world y, so no roll appears; the
    // reverse order would tilt the horizon.
    setRotation(yaw * pitch);
}

void Camera::lookAt(const glm::vec3& target) {
    const glm::vec3 dir = target - position_;
    // A target within about 1e-6 units gives no direction, so the rotation stays as it was.
    if (glm::dot(dir, dir) < 1e-12f) return;
    const glm::vec3 z = glm::normalize(dir);
    glm::vec3 x = glm::cross(glm::vec3(0, 1, 0), z);
    // Straight up or down is parallel to world up and the cross product vanishes, so world z
    // stands in.
    if (glm::dot(x, x) < 1e-12f) x = glm::cross(glm::vec3(0, 0, 1), z);
    x = glm::normalize(x);
    const glm::vec3 y = glm::cross(z, x);
    setRotation(glm::quat_cast(glm::mat3(x, y, z)));
}

void Camera::setClipPlanes(float nearPlane, float farPlane) {
    near_ = std::max(1e-4f, nearPlane);
    // Uses the already clamped near_, so far_ ends up beyond it even for (0, 0).
    far_ = std::max(near_ * 1.001f, farPlane);
}

void Camera::setViewport(int width, int height) {
    viewport_ = {std::max(1, width), std::max(1, height)};
}

float Camera::aspect() const { return static_cast<float>(viewport_.x) / static_cast<float>(viewport_.y); }

glm::vec3 Camera::forward() const { return rotation_ * glm::vec3(0, 0, 1); }
glm::vec3 Camera::up() const { return rotation_ * glm::vec3(0, 1, 0); }
glm::vec3 Camera::right() const { return rotation_ * glm::vec3(1, 0, 0); }

glm::mat4 Camera::viewMatrix() const {
    const glm::vec3 r = right(), u = up(), f = forward();
    glm::mat4 v(1.0f);
    for (int i = 0; i < 3; ++i) {
        v[i][0] = r[i];
        v[i][1] = u[i];
        v[i][2] = -f[i];
    }
    // The translation is minus the position measured along each row's axis; the z row is already
    // negated, hence the plus below.
    v[3][0] = -glm::dot(r, position_);
    v[3][1] = -glm::dot(u, position_);
    v[3][2] = glm::dot(f, position_);
    return v;
}

glm::mat4 Camera::projectionMatrix() const {
    return glm::perspective(glm::radians(fovYDegrees_), aspect(), near_, far_);
}

glm::vec3 Camera::worldToScreen(const glm::vec3& world) const {
    const glm::vec4 viewPos = viewMatrix() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = projectionMatrix() * viewPos;
    const float depth = -viewPos.z;
    // Behind the camera w is negative; dividing by |w| keeps the point mirrored consistently.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const glm::vec2 ndc(clip.x / w, clip.y / w);
    return {(ndc.x * 0.5f + 0.5f) * viewport_.x, (ndc.y * 0.5f + 0.5f) * viewport_.y, depth};
}

Ray Camera::screenPointToRay(const glm::vec2& screen) const {
    const glm::vec2 ndc(screen.x / viewport_.x * 2.0f - 1.0f, screen.y / viewport_.y * 2.0f - 1.0f);
    const float tanHalf = std::tan(glm::radians(fovYDegrees_) * 0.5f);
    Ray ray;
    ray.origin = position_;
    // The offsets lie on a plane one unit ahead: ndc.y = 1 gives tanHalf, the top edge of the
    // view.
    ray.direction = glm::normalize(forward() + right() * (ndc.x * tanHalf * aspect()) + up() * (ndc.y * tanHalf));
    return ray;
}

}  // namespace sp
