#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/ui/UiElement.h"

namespace sp {

/// A line of text on the canvas, centred on the element.
class UiTextElement : public UiElement {
public:
    enum class Align { Left, Center, Right };
    std::string text;
    float fontSize = 32.f;  ///< canvas units
    glm::vec4 color{1.f};
    Align align = Align::Center;
    bool bold = true;
    bool outline = true;  ///< a dark outline around the glyphs
};

}  // namespace sp
