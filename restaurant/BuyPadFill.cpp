/*
 * Turns the buy point's shown price and remainder into the disc's scale every frame, hiding the
 * disc while nothing is paid.
 */
#include "restaurant/BuyPadFill.h"

#include <algorithm>

#include "engine/core/World.h"
#include "restaurant/BuyPoint.h"

namespace sp {

float BuyPadFill::fraction() const {
    const BuyPoint* bp = buyPoint.get();
    if (!bp || bp->shownPrice() <= 0) return 0.f;
    // With a price of 50 and 20 left, left is 0.4 and the disc reaches 0.6 of fullSize.
    const float left = static_cast<float>(bp->shownRemaining()) / static_cast<float>(bp->shownPrice());
    return std::clamp(1.f - left, 0.f, 1.f);
}

void BuyPadFill::onUpdate() {
    if (!world().visualsWanted()) {  // the disc is only seen
        restUntilSeen();
        return;
    }
    SceneObject* disc = fill.get();
    if (!disc) return;
    const float f = fraction();
    const bool shown = f > 0.f;
    if (disc->activeSelf() != shown) disc->setActive(shown);
    if (!shown) return;
    const glm::vec3 s = disc->localScale();
    disc->setLocalScale({fullSize * f, s.y, fullSize * f});
}

}  // namespace sp
