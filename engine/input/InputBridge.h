#pragma once
#include "engine/input/PlatformEvent.h"

namespace sp {

class Input;

/// Hands a platform's event to Input: pointer and keys as they are, size changes as Input's
/// screen size. Going to the background, coming back and the request to close are the program's
/// to act on (the session pauses and saves); they pass Input by.
class InputBridge {
public:
    static void forward(const PlatformEvent& event, Input& input);
};

}  // namespace sp
