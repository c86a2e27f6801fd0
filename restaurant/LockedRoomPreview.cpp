#include "restaurant/LockedRoomPreview.h"

#include <string>

#include "engine/core/World.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/CameraFollow.h"

namespace sp {

void LockedRoomPreview::onUpdate() {
    SceneObject* g = ghosts.get();
    const SceneObject* r = room.get();
    if (!g) return;
    const bool locked = r && !r->activeSelf();
    if (g->activeSelf() != locked) g->setActive(locked);
    if (wasLocked_ == 1 && !locked && world().time().time > 1.0)
        if (CameraFollow* follow = world().findFirst<CameraFollow>()) follow->lookAt(middle, lookSeconds);
    wasLocked_ = locked ? 1 : 0;
    if (!locked) return;
    if (WorldText* t = sign.get()) {
        const BuyPoint* bp = buyPoint.get();
        const std::string text = bp ? bp->title + "  $" + std::to_string(bp->purchaseAmount) : "";
        if (t->text != text) t->text = text;
    }
}

}  // namespace sp
