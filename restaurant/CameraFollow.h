#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "restaurant/CameraBounds.h"

namespace sp {

/// Keeps the camera `height` above and `distance` behind (along -Z) its target, smoothed by a
/// critically damped spring of smoothing time `smoothness`, after every frame's per-frame
/// moments. It never turns the camera. With the target gone it stays where it is. With `bounds`
/// set (and a MainCamera on the same object), the place it heads for is held inside them, so
/// the screen shows the level and not what lies beyond; the first frame starts there at once.
class CameraFollow : public Component {
  public:
    float distance = 10.f;
    float height = 10.f;
    float smoothness = 0.3f;  ///< seconds: roughly the time the camera takes to catch up
    Ref<SceneObject> camTarget;
    glm::vec3 velocity{0.f};  ///< the spring's velocity, kept from frame to frame
    CameraBounds bounds;      ///< empty: not held
    /// A point shown with the target until the target first moves off its start (0.5 m): the
    /// opening frame centres between the two, so the first thing to buy is in view with the cook.
    bool hasOpeningLook = false;
    glm::vec3 openingLook{0.f};
    float openingShare = 0.35f;  ///< how far towards openingLook the view centre lies

    /// One spring step from current towards target over dt (updates velocity).
    static glm::vec3 smoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                                float smoothTime, float dt);

    /// Shows `point` instead of the target for `seconds` of game time (a look at something just
    /// bought), then follows the target again.
    void lookAt(const glm::vec3& point, float seconds);
    bool looking() const { return lookLeft_ > 0.f; }

    void visitRefs(RefVisitor& v) override { v(camTarget); }

  protected:
    void onLateUpdate() override;

  private:
    bool placed_ = false;  ///< held inside the bounds since the first frame
    bool started_ = false;
    glm::vec3 start_{0.f};  ///< where the target stood on the first frame
    glm::vec3 look_{0.f};
    float lookLeft_ = 0.f;
};

}  // namespace sp
