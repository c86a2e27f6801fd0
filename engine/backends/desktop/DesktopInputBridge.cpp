/*
 * Translates a batch of window events, in the order they came, into Input pushes, pause changes on
 * the World and a keep-running answer.
 */
#include "engine/backends/desktop/DesktopInputBridge.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace sp {

// A null world is allowed: pause and resume are then dropped. Quit only turns the result false;
// the events behind it in the batch are still forwarded.
bool DesktopInputBridge::forward(const std::vector<DesktopEvent>& events, Input& input, World* world) {
    bool keepRunning = true;
    for (const DesktopEvent& e : events) {
        switch (e.type) {
            case DesktopEvent::Type::PointerDown:
                input.pushPointerDown(e.position);
                break;
            case DesktopEvent::Type::PointerMove:
                input.pushPointerMove(e.position);
                break;
            case DesktopEvent::Type::PointerUp:
                input.pushPointerUp(e.position);
                break;
            case DesktopEvent::Type::KeyDown:
                if (e.key == "escape") {
                    input.pushKey(Key::Escape);
                } else if (e.key == "space") {
                    input.pushKey(Key::Space);
                } else if (e.key.size() == 1) {
                    // One-character names such as "a" go through keyFromChar. Longer names other
                    // than escape and space, and an empty name, push nothing.
                    input.pushKey(Input::keyFromChar(e.key[0]));
                }
                break;
            case DesktopEvent::Type::Pause:
                if (world) world->setPaused(true);
                break;
            case DesktopEvent::Type::Resume:
                if (world) world->setPaused(false);
                break;
            case DesktopEvent::Type::Resized:
                input.setScreenSize(glm::vec2(e.size));
                break;
            case DesktopEvent::Type::Quit:
                keepRunning = false;
                break;
        }
    }
    return keepRunning;
}

}  // namespace sp
