/*
 * Keeps one reachable hub: creation points current at the newest instance, while subscribing,
 * unsubscribing and raising all pass straight through to one signal.
 */
#include "restaurant/GameEvents.h"

#include <utility>

#include "engine/core/SceneObject.h"

namespace sp {

Ref<GameEvents> GameEvents::current;

int GameEvents::subscribe(const Component& owner, std::function<void()> callback) {
    return static_cast<int>(onFoodDelivered.connect(owner.refBase(), std::move(callback)).id());
}

void GameEvents::unsubscribe(int id) {
    if (id > 0) onFoodDelivered.disconnect(static_cast<uint64_t>(id));
}

void GameEvents::FoodDelivered() { onFoodDelivered.emit(); }

void GameEvents::onCreated() { current = Ref<GameEvents>(this); }

void GameEvents::onDestroyed() {
    // A newer hub may already have taken current over and must keep it.
    if (current.get() == this) current = nullptr;
}

}  // namespace sp
