#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Texture.h"

namespace sp {

/// A picture at its object's position, drawn facing the camera (order bubbles, floating
/// money). Its world size is `size` times the object's scale (x and y).
class SpriteRenderer : public Component {
public:
    std::shared_ptr<Texture> picture;
    glm::vec2 size{1.0f};
    glm::vec4 color{1.0f};
};

}  // namespace sp
