#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace sp {

/// Keeps the camera `height` above and `distance` behind (along -Z) its target, smoothed by a
/// critically damped spring of smoothing time `smoothness`, after every frame's per-frame
/// moments. It never turns the camera. With the target gone it stays where it is.
class CameraFollow : public Component {
  public:
    float distance = 10.f;
    float height = 10.f;
    float smoothness = 0.3f;  ///< seconds: roughly the time the camera takes to catch up
    Ref<SceneObject> camTarget;
    glm::vec3 velocity{0.f};  ///< the spring's velocity, kept from frame to frame

    /// One spring step from current towards target over dt (updates velocity).
    static glm::vec3 smoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                                float smoothTime, float dt);

    void visitRefs(RefVisitor& v) override { v(camTarget); }

  protected:
    void onLateUpdate() override;
};

}  // namespace sp
