#include "engine/render/SceneLight.h"

#include "engine/core/GameObject.h"

namespace sp {

DirectionalLight SceneLight::light() const {
    DirectionalLight l;
    l.direction = gameObject().forward();
    l.color = color;
    l.intensity = intensity;
    l.ambient = ambient;
    return l;
}

}  // namespace sp
