#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiTextElement.h"

namespace sp {

/// The HUD: shows the money total and the drag-to-move hint until the player first touches the
/// screen (on the very first launch only; the key "DragWindow" remembers it).
class CanvasUiManager : public Component {
public:
    Ref<UiTextElement> collectedMoney;  ///< the money counter on screen
    Ref<SceneObject> dragToMoveWindow;   ///< the hint panel

    /// "$" followed by the amount in plain decimal digits ("$-2" for -2).
    void SetMoneyText(int32_t amount);

    /// The HUD's reload button: asks for an interstitial at once, then reloads the scene.
    void Reload();
    /// The HUD's reward-cash button: a rewarded ad whose earned reward adds 300 money.
    void GetRewardCash();

    void visitRefs(RefVisitor& v) override {
        v(collectedMoney);
        v(dragToMoveWindow);
    }

protected:
    void onStart() override;

private:
    std::function<void()> rewardCashAction_;  ///< made on the first press, reused after
    void onUpdate() override;
};

}  // namespace sp
