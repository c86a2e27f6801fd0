#include "restaurant/CanvasUiManager.h"

#include <string>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"

namespace sp {

void CanvasUiManager::SetMoneyText(int32_t amount) {
    if (auto* t = collectedMoney.get()) t->text = "$" + std::to_string(amount);
}

void CanvasUiManager::onStart() {
    if (world().prefs().hasKey("DragWindow")) {
        if (auto* hint = dragToMoveWindow.get()) world().destroyImmediate(*hint);
    }
}

void CanvasUiManager::onUpdate() {
    if (!world().input().pointerHeld()) return;
    GameObject* hint = dragToMoveWindow.get();
    if (!hint || hint->isDestroyed()) return;
    world().prefs().setString("DragWindow", "");
    world().destroyImmediate(*hint);
}

}  // namespace sp
