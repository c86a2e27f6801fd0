#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "engine/ui/UiImageElement.h"

namespace sp {

/// A clickable picture. A click is a pointer press and release both on the button while it is
/// interactable; the callback then runs once. A disabled button is drawn dimmed and ignores clicks.
class UiButtonElement : public UiImageElement {
public:
    bool interactable = true;
    std::function<void()> onClick;
    int clicks = 0;  ///< clicks handled so far (diagnostics, the player bot)
};

}  // namespace sp
