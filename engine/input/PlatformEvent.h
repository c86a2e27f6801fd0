#pragma once
#include <string>

#include <glm/glm.hpp>

namespace sp {

/// One thing that happened to the program's window (a desktop window, a page's canvas), in the
/// engine's terms. Pointer positions are
/// in drawable pixels with the origin at the bottom-left and y up. The mouse's left button and
/// the first finger on a touch screen are both "the pointer".
struct PlatformEvent {
    /// PointerCancel: the system took the touch away (the app went to the background while a
    /// finger or the button was down); the pointer is up but nothing under it is clicked.
    enum class Type { PointerDown, PointerMove, PointerUp, PointerCancel, KeyDown, Pause, Resume, Resized, Quit };
    Type type = Type::Quit;
    glm::vec2 position{0.0f};
    /// KeyDown: the key's lower-case name ("p", "r", "m", "s", "escape", "space", ...).
    std::string key;
    /// Resized: the new drawable size in pixels.
    glm::ivec2 size{0};
};

}  // namespace sp
