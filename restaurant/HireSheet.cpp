#include "restaurant/HireSheet.h"

#include <string>

#include "engine/core/World.h"
#include "restaurant/GameManager.h"
#include "restaurant/WaiterSpawner.h"

namespace sp {

std::string HireSheet::shortfallText(int price, int held) {
    if (held >= price) return "";
    // In 64 bits: a price and a debt at the ends of the 32-bit range cannot overflow.
    const long long missing = static_cast<long long>(price) - static_cast<long long>(held);
    return "need $" + std::to_string(missing) + " more";
}

void HireSheet::onUpdate() {
    const WaiterSpawner* ws = station.get();
    if (!ws) return;
    const SceneObject* menu = ws->buyWaiterMenu.get();
    if (!menu || !menu->activeInHierarchy()) return;  // nothing to refresh while it is closed
    if (!money) money = Ref<GameManager>(world().findFirst<GameManager>());
    if (UiTextElement* count = waiterCount.get())
        count->text = std::to_string(ws->waitersCount) + (ws->waitersCount == 1 ? " waiter" : " waiters");
    if (UiTextElement* note = shortfall.get())
        note->text = money ? shortfallText(ws->buyAmount, money->collectedMoney) : "";
}

}  // namespace sp
