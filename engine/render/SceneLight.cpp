/*
 * Copies the component's settings into a DirectionalLight aimed along its object's forward axis.
 */
#include "engine/render/SceneLight.h"

#include "engine/core/SceneObject.h"

namespace sp {

DirectionalLight SceneLight::light() const {
    DirectionalLight l;
    l.direction = object().forward();
    l.color = color;
    l.intensity = intensity;
    l.ambient = ambient;
    return l;
}

}  // namespace sp
