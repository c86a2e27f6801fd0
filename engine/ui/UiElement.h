#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace sp {

/// A rectangle of the screen-space canvas. The object's world x and y are its centre in screen
/// pixels (origin bottom-left, y up). Sizes are in canvas units; the canvas scale turns them into
/// pixels. With `layout` on, the canvas places the element every frame at `anchor` (0..1 of the
/// screen) plus `offset` (canvas units); with it off, the element stays where code puts it.
class UiElement : public Component {
public:
    glm::vec2 size{100.f, 100.f};  ///< width, height in canvas units
    glm::vec2 anchor{0.5f, 0.5f};
    glm::vec2 offset{0.f, 0.f};
    bool layout = true;
    int order = 0;  ///< drawing order among siblings' subtrees: higher is drawn later (on top)
    /// While a modal element is active, presses reach only the buttons under it, on every canvas
    /// of the world (the rest of the HUD below a panel takes no tap meant for the panel).
    bool modal = false;

    float width() const { return size.x; }
    glm::vec2 screenPosition() const;
    /// The on-screen rectangle: min corner and max corner in pixels.
    void screenRect(float scale, glm::vec2& min, glm::vec2& max) const;
};

}  // namespace sp
