/*
 * Cancelling first makes a panel shown again stay up for its full showSeconds.
 */
#include "ads/DisplayMessage.h"

#include "engine/core/SceneObject.h"

namespace ORVETH::OV {

void DisplayMessage::onEnabled() {
    cancelInvoke("Hide");
    invoke("Hide", showSeconds);
}

void DisplayMessage::Hide() { object().setActive(false); }

}  // namespace ORVETH::OV
