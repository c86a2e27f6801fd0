#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/RenderList.h"

namespace sp {

/// The scene's sun: a directional light shining along its object's forward axis, plus the
/// ambient light. The first active one is used; without one the render list's defaults apply.
class SceneLight : public Component {
public:
    glm::vec3 color{1.0f, 0.97f, 0.9f};
    float intensity = 0.8f;
    glm::vec3 ambient{0.44f, 0.46f, 0.54f};

    DirectionalLight light() const;
};

}  // namespace sp
