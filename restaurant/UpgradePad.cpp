/*
 * Sells one upgrade level by level: repeated Spend ticks each move one unit of money into the
 * price, and the unpaid rest lives both in remaining_ and in the store. onStart restores that rest
 * before the first Show, StartSpend and StopSpend switch the ticks on and off, and a rest of zero
 * makes Spend hand over to Upgrades for the level itself.
 */
#include "restaurant/UpgradePad.h"

#include <algorithm>

#include "engine/anim/ParticleEffect.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/Vibration.h"
#include "engine/prefs/PrefStore.h"
#include "restaurant/AudioManager.h"
#include "restaurant/GameManager.h"

namespace sp {

void UpgradePad::lookUp() {
    if (!_Upgrades) _Upgrades = Ref<Upgrades>(world().findFirst<Upgrades>());
    if (!_GameManager) _GameManager = Ref<GameManager>(world().findFirst<GameManager>());
}

bool UpgradePad::forSale() const {
    const Upgrades* up = _Upgrades.get();
    return up && !up->isMax(kind) && remaining_ > 0;
}

void UpgradePad::onStart() {
    lookUp();
    Upgrades* up = _Upgrades.get();
    if (!up) {
        Log::error("upgrade pad without upgrades");
        return;
    }
    const int32_t full = up->nextPrice(kind);
    // A saved rest above the level's price (or not positive) is the full price again.
    const int32_t saved = world().prefs().getInt(up->leftKey(kind), full);
    // With a price of 50, a saved 20 is kept, while 80 or 0 gives 50. At the highest level the
    // price is 0, so the result is 0 too.
    remaining_ = saved > 0 && saved <= full ? saved : full;
    Show();
}

void UpgradePad::StartSpend() {
    lookUp();
    if (!forSale()) return;
    // The pace is chosen once per start; falling below 100 during a run does not slow the ticks
    // already scheduled.
    if (remaining_ > 100) countAnimSpeed = 0.05f;
    invokeRepeating("Spend", countAnimSpeed, countAnimSpeed);
}

void UpgradePad::StopSpend() { cancelInvoke("Spend"); }

void UpgradePad::Spend() {
    Upgrades* up = _Upgrades.get();
    GameManager* gm = _GameManager.get();
    // Running out of money skips the tick without cancelling it, so payment resumes by itself once
    // money comes in.
    if (!up || !gm || !forSale() || gm->collectedMoney < 1) return;
    PlayCue(world(), "BuyPoint");
    Vibration::vibrate(30);
    remaining_ -= 1;
    world().prefs().setInt(up->leftKey(kind), remaining_);
    gm->LessMoney(1);
    if (remaining_ <= 0) {
        up->LevelUp(kind);  // also clears the saved rest
        // Must follow LevelUp, because nextPrice reads the level just raised. After the last level
        // it gives 0, which ends forSale and stops the ticks below.
        remaining_ = up->nextPrice(kind);
        PlayCue(world(), "Unlock");
        if (auto* fx = object().getComponentInChildren<ParticleEffect>()) fx->play();
        if (!forSale()) StopSpend();
    }
    Show();
}

void UpgradePad::Show() {
    const Upgrades* up = _Upgrades.get();
    if (!up) return;
    const int l = up->level(kind);
    const bool max = up->isMax(kind);
    if (auto* t = priceText.get()) t->text = max ? "MAX" : std::to_string(remaining_);
    if (auto* c = captionText.get())
        c->text = up->track(kind).title + " " + std::to_string(l) + (max ? "" : ">" + std::to_string(l + 1));
    if (SceneObject* disc = fill.get()) {
        const int32_t full = up->nextPrice(kind);
        // With 20 of 50 left the fraction is 0.6, so a fullFillSize of 1.6 gives a disc 0.96 wide.
        // The test for full keeps a price of 0 out of the division.
        const float f = max || full <= 0 ? 1.f : std::clamp(1.f - static_cast<float>(remaining_) / static_cast<float>(full), 0.f, 1.f);
        const bool shown = f > 0.f;
        if (disc->activeSelf() != shown) disc->setActive(shown);
        if (shown) {
            const glm::vec3 s = disc->localScale();
            disc->setLocalScale({fullFillSize * f, s.y, fullFillSize * f});
        }
    }
}

}  // namespace sp
