/*
 * Replays a batch of window events, in order, as calls on the engine: pointer, key and size events
 * go to Input, pause and resume to the World with its audio and prefs. It keeps no state between
 * calls, and the caller learns of a close request only from the result.
 */
#include "engine/platform/sdl2/DesktopInputBridge.h"

#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"

namespace sp {

// A null world is allowed: pause and resume events are then dropped, while input, resize and quit
// events still take effect.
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
            case DesktopEvent::Type::PointerCancel:
                input.pushPointerCancel(e.position);
                break;
            case DesktopEvent::Type::KeyDown:
                if (e.key == "escape") {
                    input.pushKey(Key::Escape);
                } else if (e.key == "space") {
                    input.pushKey(Key::Space);
                } else if (e.key.size() == 1) {
                    // The size test ensures that key[0] exists and drops other names: "a" is
                    // pushed, but "left shift" or an empty name is ignored.
                    input.pushKey(Input::keyFromChar(e.key[0]));
                }
                break;
            case DesktopEvent::Type::Pause:
                // To the background: game time stops (the loop steps no frame while paused), the
                // sound stops, and what the last frames changed is in the store file, so a kill
                // in the background loses nothing.
                if (world) {
                    world->setPaused(true);
                    if (world->audio()) world->audio()->setPaused(true);
                    if (world->hasPrefs()) world->prefs().commitFrame();
                }
                break;
            case DesktopEvent::Type::Resume:
                if (world) {
                    world->setPaused(false);
                    if (world->audio()) world->audio()->setPaused(false);
                }
                break;
            case DesktopEvent::Type::Resized:
                input.setScreenSize(glm::vec2(e.size));
                break;
            case DesktopEvent::Type::Quit:
                // Quit only clears the flag, so events after it in the batch are still forwarded
                // before the caller sees false.
                keepRunning = false;
                break;
        }
    }
    return keepRunning;
}

}  // namespace sp
