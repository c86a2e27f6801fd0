#include "restaurant/CanvasUiManager.h"

#include <string>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "restaurant/AdPlacements.h"
#include "restaurant/AdPlacements.h"
#include "restaurant/GameManager.h"
#include "restaurant/RunStats.h"

namespace sp {

void CanvasUiManager::SetMoneyText(int32_t amount) {
    if (auto* t = collectedMoney.get()) t->text = "$" + std::to_string(amount);
}

void CanvasUiManager::Reload() {
    if (AdPlacements* ads = AdPlacements::current()) ads->showInterstitial(0.f);
    world().requestReload();
}

void CanvasUiManager::GetRewardCash() {
    if (!rewardCashAction_) {
        rewardCashAction_ = [] {
            World* w = World::current();
            GameManager* gm = w ? w->findFirst<GameManager>() : nullptr;
            if (!gm) return;
            gm->AddMoney(300);
            ++RunStats::get().rewardsPaid;
        };
    }
    if (AdPlacements* ads = AdPlacements::current()) ads->showRewarded(rewardCashAction_, nullptr);
}

void CanvasUiManager::onStart() {
    if (world().prefs().hasKey("DragWindow")) {
        if (auto* hint = dragToMoveWindow.get()) world().destroyImmediate(*hint);
    }
}

void CanvasUiManager::onUpdate() {
    if (!world().input().pointerHeld()) return;
    SceneObject* hint = dragToMoveWindow.get();
    if (!hint || hint->isDestroyed()) return;
    world().prefs().setString("DragWindow", "");
    world().destroyImmediate(*hint);
}

}  // namespace sp
