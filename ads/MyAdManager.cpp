/*
 * Reacts to objects tagged "Finish" and ignores others.
 */
#include "ads/MyAdManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/tween/TweenSystem.h"

namespace ORVETH::OV {

void MyAdManager::onTriggerEnter(sp::Collider& other) {
    if (other.object().tag() != "Finish") return;
    // Without a tween system the glide is skipped, but the other object is still destroyed.
    if (sp::TweenSystem* tweens = world().system<sp::TweenSystem>()) tweens->move(object(), glm::vec3(0.f), 1.f);
    world().destroy(other.object());
}

}  // namespace ORVETH::OV
