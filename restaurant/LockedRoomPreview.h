#pragma once
#include <cstdint>
#include <string>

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
    // The sign's text as last made, and what it was made from (it is made again only when the
    // buy point, its title or its amount changed).
    std::string signText_;
    const BuyPoint* signFrom_ = nullptr;
    std::string signTitle_;
    int32_t signAmount_ = 0;
    bool signMade_ = false;
};

}  // namespace sp
