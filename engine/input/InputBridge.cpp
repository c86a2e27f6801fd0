/*
 * Turns one PlatformEvent into at most one call on Input, chosen by the event's type. The bridge
 * keeps no state of its own, so Input gets the calls in the order in which forward() is called.
 */
#include "engine/input/InputBridge.h"

#include "engine/input/Input.h"

namespace sp {

void InputBridge::forward(const PlatformEvent& e, Input& input) {
    switch (e.type) {
        case PlatformEvent::Type::PointerDown:
            input.pushPointerDown(e.position);
            break;
        case PlatformEvent::Type::PointerMove:
            input.pushPointerMove(e.position);
            break;
        case PlatformEvent::Type::PointerUp:
            input.pushPointerUp(e.position);
            break;
        case PlatformEvent::Type::PointerCancel:
            input.pushPointerCancel(e.position);
            break;
        case PlatformEvent::Type::KeyDown:
            if (e.key == "escape") {
                input.pushKey(Key::Escape);
            } else if (e.key == "space") {
                input.pushKey(Key::Space);
            } else if (e.key.size() == 1) {
                // A one-character name is looked up by that character, so "p" passes 'p' to
                // keyFromChar(). An empty name, or a longer one not matched above, pushes nothing.
                input.pushKey(Input::keyFromChar(e.key[0]));
            }
            break;
        case PlatformEvent::Type::Resized:
            input.setScreenSize(glm::vec2(e.size));
            break;
        case PlatformEvent::Type::Pause:
        case PlatformEvent::Type::Resume:
        case PlatformEvent::Type::Quit:
            break;
    }
}

}  // namespace sp
