#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UiTextElement.h"

namespace sp {

/// The HUD: shows the money total and the drag-to-move hint until the player first touches the
/// screen (on the very first launch only; the key "DragWindow" remembers it).
class CanvasUiManager : public Component {
public:
    Ref<UiTextElement> collectedMoney;  ///< the money counter on screen
    Ref<GameObject> dragToMoveWindow;   ///< the hint panel

    /// "$" followed by the amount in plain decimal digits ("$-2" for -2).
    void SetMoneyText(int32_t amount);

    void visitRefs(RefVisitor& v) override {
        v(collectedMoney);
        v(dragToMoveWindow);
    }

protected:
    void onStart() override;
    void onUpdate() override;
};

}  // namespace sp
