#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sp {

/// A ray in world space (direction has unit length).
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
};

/// A perspective camera using the engine's axis convention: an object's local +x is its right,
/// +y its up and +z its forward (SceneObject::forward()), so the camera looks along the +z axis of
/// its rotation and the screen's right is its +x axis. (With these names the world is shown
/// left-handed; the back-end accounts for the mirror.) Screen coordinates are pixels with the
/// origin at the bottom-left corner of the viewport and y growing upwards.
class Camera {
public:
    Camera();

    glm::vec3 position() const { return position_; }
    void setPosition(const glm::vec3& p) { position_ = p; }
    glm::quat rotation() const { return rotation_; }
    void setRotation(const glm::quat& q) { rotation_ = glm::normalize(q); }
    /// Rotation from pitch (degrees below the horizon, positive looks down) and yaw (degrees
    /// about +y; 0 looks along +z, 90 along +x).
    void setPitchYaw(float pitchDegrees, float yawDegrees);
    /// Points the camera at `target` (world up is +y), as SceneObject::lookAlong turns objects.
    void lookAt(const glm::vec3& target);

    float fieldOfViewY() const { return fovYDegrees_; }
    void setFieldOfViewY(float degrees) { fovYDegrees_ = degrees; }
    float nearPlane() const { return near_; }
    float farPlane() const { return far_; }
    void setClipPlanes(float nearPlane, float farPlane);

    /// Viewport size in pixels.
    glm::ivec2 viewport() const { return viewport_; }
    void setViewport(int width, int height);
    float aspect() const;

    glm::vec3 forward() const;  ///< +z of the rotation: the viewing direction
    glm::vec3 up() const;       ///< +y of the rotation: up on the screen
    glm::vec3 right() const;    ///< +x of the rotation: right on the screen

    /// World to GL eye space (eye looks along -z); it contains the mirror between the engine's
    /// axis names and GL's, so triangles wound counter-clockwise (right-hand rule about the
    /// outward normal) appear clockwise on screen.
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;
    glm::mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }

    /// Screen position of a world point: x, y in pixels (bottom-left origin), z = distance in
    /// front of the camera along its forward axis (negative when behind the camera).
    glm::vec3 worldToScreen(const glm::vec3& world) const;
    /// The ray from the camera through a screen pixel (bottom-left origin).
    Ray screenPointToRay(const glm::vec2& screen) const;

private:
    glm::vec3 position_{0.0f};
    glm::quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    float fovYDegrees_ = 50.0f;
    float near_ = 0.3f;
    float far_ = 200.0f;
    glm::ivec2 viewport_{540, 960};
};

}  // namespace sp
