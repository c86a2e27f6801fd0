#pragma once
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/WorldText.h"

namespace sp {

class BuyPoint;

/// What a room still to buy will hold: outlines of its tables on the floor and a sign with its
/// name and what is left to pay, shown while the room itself is hidden (not bought yet). When
/// the room is bought while playing, the camera looks at it for `lookSeconds` (the reveal comes
/// before the interstitial that follows a room's purchase).
class LockedRoomPreview : public Component {
  public:
    Ref<BuyPoint> buyPoint;   ///< the room's buy point
    Ref<SceneObject> room;    ///< the room's root, shown once bought
    Ref<SceneObject> ghosts;  ///< outlines and sign, shown while the room is not
    Ref<WorldText> sign;
    glm::vec3 middle{0.f};     ///< where the camera looks when the room is bought
    float lookSeconds = 0.9f;

    void visitRefs(RefVisitor& v) override {
        v(buyPoint);
        v(room);
        v(ghosts);
        v(sign);
    }

  protected:
    void onUpdate() override;

  private:
    int wasLocked_ = -1;  ///< -1: not seen yet
};

}  // namespace sp
