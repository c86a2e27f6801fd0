#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace sp {

class UiButtonElement;
class UiElement;
class UiPillLayout;

/// The screen-space canvas: the root of the HUD. It keeps the canvas scale for the current screen
/// size and pixel density (reference resolution 540 x 960 portrait, matched on the smaller ratio,
/// landscape with the sides swapped), lays out the elements that ask for it inside the screen's
/// safe area, runs the pill layouts, and turns pointer presses into button clicks.
class UiCanvas : public Component {
public:
    glm::vec2 referenceSize{540.f, 960.f};

    float scale() const { return scale_; }
    /// The topmost active interactable button under a screen point, or null.
    UiButtonElement* buttonAt(glm::vec2 screen) const;
    /// Every active element under the canvas in drawing order.
    std::vector<UiElement*> elementsInOrder() const;
    void layoutNow();
    /// Canvas units to pixels for a screen of `screen` pixels at `dpi` (0: unknown).
    static float scaleFor(glm::vec2 screen, float dpi, glm::vec2 reference);

protected:
    void onUpdate() override;
    void onLateUpdate() override;

private:
    float scale_ = 1.f;
    Ref<UiButtonElement> pressed_;
    std::vector<Ref<UiPillLayout>> pills_;  ///< the pills of the last layout
};

}  // namespace sp
