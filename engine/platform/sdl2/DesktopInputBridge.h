#pragma once
#include <vector>

#include "engine/input/DesktopEvent.h"

namespace sp {

class Input;
class World;

/// Hands the window's events to the engine: pointer and keys to Input; going to the background
/// and coming back to the world's pause state, its sound and its store; size changes to Input's
/// screen size. Returns false when the window asked to close.
class DesktopInputBridge {
public:
    static bool forward(const std::vector<DesktopEvent>& events, Input& input, World* world);
};

}  // namespace sp
