/*
 * Gives an element's centre and its on-screen rectangle in pixels; screenRect scales the size by
 * both the canvas scale and the object's lossy scale.
 */
#include "engine/ui/UiElement.h"

#include "engine/core/SceneObject.h"

namespace sp {

glm::vec2 UiElement::screenPosition() const {
    const glm::vec3 p = object().position();
    return {p.x, p.y};
}

void UiElement::screenRect(float scale, glm::vec2& min, glm::vec2& max) const {
    const glm::vec3 s = object().lossyScale();
    const glm::vec2 half = size * scale * 0.5f * glm::vec2(s.x, s.y);
    const glm::vec2 c = screenPosition();
    min = c - half;
    max = c + half;
}

}  // namespace sp
