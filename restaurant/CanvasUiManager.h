#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiTextElement.h"

namespace sp {

/// The HUD: shows the money total and the drag-to-move hint until the player first touches the
/// screen (on the very first launch only; the key "DragWindow" remembers it). A change of the
/// total counts the counter up (or down) to the new amount over `countSeconds` of game time; the
/// first amount shown after a load appears at once. The counted value is only what is drawn: the
/// real amount is `moneyTarget()` (and `GameManager.collectedMoney`).
class CanvasUiManager : public Component {
public:
    Ref<UiTextElement> collectedMoney;  ///< the money counter on screen
    Ref<SceneObject> dragToMoveWindow;   ///< the hint panel

    float countSeconds = 0.5f;  ///< how long the counter takes to reach a new amount

    /// Sets the amount the counter shows: "$" followed by the amount in plain decimal digits
    /// ("$-2" for -2). The drawn text counts towards it; the first call after a load shows it at once.
    void SetMoneyText(int32_t amount);
    /// "$" followed by the amount in plain decimal digits.
    static std::string moneyLabel(int32_t amount);
    /// The amount the counter counts to (the last one set).
    int32_t moneyTarget() const { return target_; }
    /// The amount drawn now (equal to moneyTarget() once the count is over).
    int32_t moneyShown() const { return shown_; }
    /// The text the counter ends on: moneyLabel(moneyTarget()).
    std::string targetText() const { return moneyLabel(target_); }
    bool counting() const { return shown_ != target_; }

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
    void showCounted(int32_t amount);
    bool shownOnce_ = false;
    int32_t from_ = 0;    ///< where the running count started
    int32_t target_ = 0;  ///< where it ends
    int32_t shown_ = 0;   ///< what is drawn
    float counted_ = 0.f; ///< seconds into the running count
};

}  // namespace sp
