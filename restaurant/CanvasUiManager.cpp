/*
 * Counts a drawn money figure towards its latest target, serves two HUD buttons and drops the drag
 * hint. SetMoneyText records where a count starts and ends; onUpdate then moves the drawn figure
 * frame by frame until it equals the target. The hint goes at start if its key is already stored,
 * else once the pointer is held, which also stores the key.
 */
#include "restaurant/CanvasUiManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "restaurant/AdPlacements.h"
#include "restaurant/GameManager.h"
#include "restaurant/RunStats.h"

namespace sp {

std::string CanvasUiManager::moneyLabel(int32_t amount) { return "$" + std::to_string(amount); }

void CanvasUiManager::SetMoneyText(int32_t amount) {
    target_ = amount;
    counted_ = 0.f;
    if (!shownOnce_ || countSeconds <= 0.f) {
        // Nothing was shown yet (a load): the amount appears as it is.
        shownOnce_ = true;
        from_ = amount;
        showCounted(amount);
        return;
    }
    // A new amount in the middle of a count goes on from what is drawn now.
    from_ = shown_;
    // With nothing left to count, onUpdate would skip the redraw, so the text is written here.
    if (from_ == target_) showCounted(amount);
}

void CanvasUiManager::showCounted(int32_t amount) {
    shown_ = amount;
    if (auto* t = collectedMoney.get()) t->text = moneyLabel(amount);
}

void CanvasUiManager::Reload() {
    if (AdPlacements* ads = AdPlacements::current()) ads->showInterstitial(0.f);
    world().requestReload();
}

void CanvasUiManager::GetRewardCash() {
    if (!rewardCashAction_) {
        // Captures nothing and looks the manager up when the reward is earned, so a reload in
        // between leaves no dangling pointer.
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
    if (shown_ != target_) {
        // Eased out: quick at first, settling on the amount.
        counted_ += world().time().deltaTime;
        const double f = std::clamp(static_cast<double>(counted_) / countSeconds, 0.0, 1.0);
        const double eased = 1.0 - (1.0 - f) * (1.0 - f);
        // Subtracted as doubles, since two int32_t amounts can differ by more than int32_t holds.
        const double span = static_cast<double>(target_) - static_cast<double>(from_);
        // Truncation goes towards zero, so the figure never passes the target: from 100 to 200 at
        // half time, eased is 0.75 and 175 is drawn.
        const int32_t next = f >= 1.0 ? target_ : static_cast<int32_t>(static_cast<double>(from_) + std::trunc(span * eased));
        if (next != shown_) showCounted(next);
    }
    if (!world().input().pointerHeld()) return;
    SceneObject* hint = dragToMoveWindow.get();
    if (!hint || hint->isDestroyed()) return;
    world().prefs().setString("DragWindow", "");
    world().destroyImmediate(*hint);
}

}  // namespace sp
