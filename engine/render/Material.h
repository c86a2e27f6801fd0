#pragma once
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/Texture.h"

namespace sp {

/// How a surface looks: a colour that tints an optional texture. Materials are small values;
/// the texture is shared (its wrap mode is the texture's own setting).
struct Material {
    std::string name;
    glm::vec4 color{1.0f};
    std::shared_ptr<Texture> texture;
    /// 0 = fully lit by the scene light, 1 = shows its colour unlit (signs, glowing bits).
    float emissive = 0.0f;

    /// The texture, the one the tiling code calls the main texture.
    std::shared_ptr<Texture> mainTexture() const { return texture; }
};

}  // namespace sp
