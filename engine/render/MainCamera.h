#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Camera.h"

namespace sp {

class World;

/// The camera on a scene object: it looks along its object's forward axis (+z) with the
/// object's up. The first active one in the scene is the main camera that frames are drawn
/// with. The back-end tells it the screen size every frame.
class MainCamera : public Component {
public:
    float fieldOfViewY = 50.0f;  ///< degrees
    /// The narrowest screen (width / height) that is shown with `fieldOfViewY`; a narrower one
    /// (a tall phone) widens the vertical field so that the view stays as wide. 0 = off.
    float minAspect = 0.0f;
    float nearPlane = 0.3f;
    float farPlane = 200.0f;
    glm::vec4 clearColor{0.59f, 0.84f, 0.47f, 1.0f};

    /// The main camera of the world (null when there is none).
    static MainCamera* findMain(const World& world);

    /// The vertical field of view used for the current viewport.
    float effectiveFieldOfViewY() const;
    /// The camera maths for the object's current position and rotation.
    Camera camera() const;
    /// Screen position of a world point (pixels, origin bottom-left; z = distance ahead).
    glm::vec3 worldToScreen(const glm::vec3& world) const { return camera().worldToScreen(world); }
    Ray screenPointToRay(const glm::vec2& screen) const { return camera().screenPointToRay(screen); }

    glm::ivec2 viewport() const { return viewport_; }
    void setViewport(glm::ivec2 size) { viewport_ = glm::max(size, glm::ivec2(1)); }

private:
    glm::ivec2 viewport_{540, 960};
};

}  // namespace sp
