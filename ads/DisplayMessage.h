#pragma once
#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"

namespace ORVETH::OV {

/// A short message panel (the bridge's displaymessage): each time its object is shown it hides
/// itself again after `showSeconds` of game time.
class DisplayMessage : public sp::Component {
public:
    float showSeconds = 2.f;

    void Hide();

    static const sp::MethodTable<DisplayMessage>& methods() {
        static const sp::MethodTable<DisplayMessage> table{{"Hide", &DisplayMessage::Hide}};
        return table;
    }

protected:
    void onEnabled() override;
};

}  // namespace ORVETH::OV
