#include "restaurant/Joystick.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace sp {

namespace {
constexpr float kSamePointSq = 1e-10f;   // positions closer than this (squared) are the same
constexpr float kUnitMinLength = 1e-5f;  // shorter vectors have no direction

glm::vec2 screenOf(const UiElement& e) { return e.screenPosition(); }
void place(UiElement& e, glm::vec2 p) { e.object().setPosition({p.x, p.y, 0.f}); }
}  // namespace

void Joystick::ShowHide(bool state) {
    if (auto* c = center.get()) c->object().setActive(state);
    if (auto* k = knob.get()) k->object().setActive(state);
}

void Joystick::onStart() {
    if (auto* c = center.get()) c->layout = false;
    if (auto* k = knob.get()) k->layout = false;
    ShowHide(false);
}

void Joystick::onUpdate() {
    UiElement* base = center.get();
    UiElement* handle = knob.get();
    if (!base || !handle) return;
    const Input& input = world().input();
    const glm::vec2 p = input.pointerPosition();

    if (input.pointerDown()) {
        ShowHide(true);
        // Base first, then knob: with the knob nested in the base both end exactly on the finger.
        place(*base, p);
        place(*handle, p);
        return;  // direction is left as it was in this frame
    }
    if (input.pointerHeld()) {
        place(*handle, p);
        const glm::vec2 c = screenOf(*base);
        glm::vec2 d = screenOf(*handle) - c;
        const float maxLength = base->width() * range;
        const float length = glm::length(d);
        if (length > maxLength)
            d = maxLength > 0.f && length > 0.f ? d * (maxLength / length) : glm::vec2(0.f);
        place(*handle, c + d);

        const glm::vec2 beyond = p - screenOf(*handle);
        if (glm::dot(beyond, beyond) >= kSamePointSq && !fixedJoystick) {
            // The base trails the finger and takes the knob along, so the knob stays at the edge
            // of the radius on the finger's side (a knob nested in the base moves with it anyway).
            const bool nested = handle->object().isDescendantOf(base->object());
            const glm::vec2 knobBefore = screenOf(*handle);
            place(*base, screenOf(*base) + beyond);
            if (!nested) place(*handle, knobBefore + beyond);
        }
        const glm::vec2 v = screenOf(*handle) - screenOf(*base);
        const float vLength = glm::length(v);
        direction = vLength > kUnitMinLength ? v / vLength : glm::vec2(0.f);
        return;
    }
    if (input.pointerUp()) {
        ShowHide(false);
        direction = glm::vec2(0.f);
    }
}

}  // namespace sp
