#include "engine/render/MainCamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace sp {

MainCamera* MainCamera::findMain(const World& world) { return world.findFirst<MainCamera>(); }

Camera MainCamera::camera() const {
    Camera c;
    c.setViewport(viewport_.x, viewport_.y);
    c.setFieldOfViewY(fieldOfViewY);
    c.setClipPlanes(nearPlane, farPlane);
    c.setPosition(gameObject().position());
    c.setRotation(gameObject().rotation());
    return c;
}

}  // namespace sp
