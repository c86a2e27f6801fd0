#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Component.h"

namespace sp {

/// A named picture drawn in the world at its object's position as a quad facing the camera
/// (speech bubbles above characters).
class WorldPicture : public Component {
public:
    std::string picture;
    glm::vec2 size{0.9f, 0.9f};  ///< world units
    glm::vec4 color{1.f};
};

}  // namespace sp
