/*
 * Compares the room's active state with the previous frame's to switch the ghosts and turn the
 * camera on unlocking, and refreshes the sign only while locked. With no room set it counts as
 * unlocked.
 */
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
    // The initial -1 is not 1, so a room already open on the first frame moves no camera, nor does
    // one unlocked within the first second.
    if (wasLocked_ == 1 && !locked && world().time().time > 1.0)
        if (CameraFollow* follow = world().findFirst<CameraFollow>()) follow->lookAt(middle, lookSeconds);
    wasLocked_ = locked ? 1 : 0;
    if (!locked) return;
    if (WorldText* t = sign.get()) {
        const BuyPoint* bp = buyPoint.get();
        if (!signMade_ || bp != signFrom_ || (bp && (bp->purchaseAmount != signAmount_ || bp->title != signTitle_))) {
            signText_ = bp ? bp->title + "  $" + std::to_string(bp->purchaseAmount) : "";
            signFrom_ = bp;
            signTitle_ = bp ? bp->title : std::string();
            signAmount_ = bp ? bp->purchaseAmount : 0;
            signMade_ = true;
        }
        if (t->text != signText_) t->text = signText_;
    }
}

}  // namespace sp
