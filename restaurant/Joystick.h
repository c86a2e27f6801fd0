#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/UiElement.h"

namespace sp {

/// The floating on-screen joystick: it shows up where the finger goes down, its knob follows the
/// finger within `range` × the base's width, and the base trails a finger that goes further
/// (unless `fixedJoystick`). It hides again when the finger lifts. Any touch anywhere drives it.
///
/// The two images are placed by this component (their canvas layout is switched off at start).
/// The knob may or may not be a child of the base: either nesting behaves the same.
class Joystick : public Component {
  public:
    Ref<UiElement> center;  ///< the base image
    Ref<UiElement> knob;    ///< the knob image
    float range = 1.f;      ///< the knob's largest distance from the base, in base widths
    bool fixedJoystick = false;
    /// Steering direction in screen axes: a unit vector, or zero when idle or centred.
    glm::vec2 direction{0.f};

    /// Switches the base's object, then the knob's object, active (shown) or inactive (hidden).
    void ShowHide(bool state);

    void visitRefs(RefVisitor& v) override {
        v(center);
        v(knob);
    }

  protected:
    void onStart() override;
    void onUpdate() override;
};

}  // namespace sp
