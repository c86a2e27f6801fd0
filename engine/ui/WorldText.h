#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Component.h"

namespace sp {

/// Text drawn in the 3D world at its object's position, facing the camera (price labels).
class WorldText : public Component {
public:
    std::string text;
    float height = 0.6f;  ///< world units of the glyphs
    glm::vec4 color{1.f};
};

}  // namespace sp
