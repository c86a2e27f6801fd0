#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "restaurant/StartOrder.h"
#include "restaurant/CanvasUiManager.h"

namespace sp {

/// Owns the player's money total: loads it from the store at start, changes it on request,
/// shows and stores it after every change. Also the developer shortcuts P, R and M (only with
/// developer keys switched on).
class GameManager : public Component {
public:
    static constexpr int startOrder = kStartMoney;
    int32_t collectedMoney = 0;
    Ref<CanvasUiManager> _CanvasUiManager;
    /// Scene data: the developer shortcuts are read only when this is on.
    bool developerKeys = false;

    /// Adds amount (saturating at the 32-bit limits), then ShowAndSave().
    void AddMoney(int32_t amount);
    /// Subtracts amount without a balance check (saturating), then ShowAndSave().
    void LessMoney(int32_t amount);
    /// Shows the total on the HUD, then stores it under "MoneyAmount".
    void ShowAndSave();

    /// a + b clamped to the 32-bit signed range.
    static int32_t saturatingAdd(int32_t a, int64_t b);

    void visitRefs(RefVisitor& v) override { v(_CanvasUiManager); }

protected:
    void onStart() override;
    void onUpdate() override;
};

}  // namespace sp
