#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/ui/UiElement.h"

namespace sp {

/// A picture on the canvas. Pictures are named; the renderer draws each name (generated art).
class UiImageElement : public UiElement {
public:
    std::string picture;
    glm::vec4 color{1.f};
};

}  // namespace sp
