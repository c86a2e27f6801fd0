/*
 * Keeps a running money total in memory and mirrors every change to the HUD and the preference
 * store. Start reads the stored total back, so it has to run before the first change or that
 * change would overwrite the saved value.
 */
#include "restaurant/GameManager.h"

#include <limits>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "restaurant/RunStats.h"

namespace sp {

int32_t GameManager::saturatingAdd(int32_t a, int64_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    // With 2147483600 held, adding 50 makes 2147483650, which is cut to 2147483647 instead of
    // wrapping to a debt.
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

void GameManager::AddMoney(int32_t amount) {
    RunStats::get().moneyEarned += amount;
    collectedMoney = saturatingAdd(collectedMoney, amount);
    ShowAndSave();
}

void GameManager::LessMoney(int32_t amount) {
    RunStats::get().moneySpent += amount;
    // Negated in 64 bits, since the negative of -2147483648 does not fit in 32.
    collectedMoney = saturatingAdd(collectedMoney, -static_cast<int64_t>(amount));
    ShowAndSave();
}

void GameManager::ShowAndSave() {
    if (auto* hud = _CanvasUiManager.get()) hud->SetMoneyText(collectedMoney);
    world().prefs().setInt("MoneyAmount", collectedMoney);
}

void GameManager::onStart() {
    _CanvasUiManager = Ref<CanvasUiManager>(world().findFirst<CanvasUiManager>());
    collectedMoney = world().prefs().getInt("MoneyAmount", 0);
    if (auto* hud = _CanvasUiManager.get()) hud->SetMoneyText(collectedMoney);
}

void GameManager::onUpdate() {
    if (!developerKeys) return;
    Input& in = world().input();
    if (in.keyDown(Key::P)) world().prefs().deleteAll();
    if (in.keyDown(Key::R)) world().requestReload();
    if (in.keyDown(Key::M)) {
        AddMoney(50);
    }
}

}  // namespace sp
