#include "ads/DisplayMessage.h"

#include "engine/core/GameObject.h"

namespace ORVETH::OV {

void DisplayMessage::onEnabled() {
    cancelInvoke("Hide");
    invoke("Hide", showSeconds);
}

void DisplayMessage::Hide() { gameObject().setActive(false); }

}  // namespace ORVETH::OV
