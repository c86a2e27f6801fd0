#include "restaurant/GameEvents.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace sp {

Ref<GameEvents> GameEvents::current;

int GameEvents::subscribe(const Component& owner, std::function<void()> callback) {
    onFoodDelivered.push_back({nextId_, owner.refBase(), std::move(callback)});
    return nextId_++;
}

void GameEvents::unsubscribe(int id) {
    onFoodDelivered.erase(std::remove_if(onFoodDelivered.begin(), onFoodDelivered.end(),
                                         [id](const Subscriber& s) { return s.id == id; }),
                          onFoodDelivered.end());
}

void GameEvents::FoodDelivered() {
    // Subscribers added while raising are called from the next raise on.
    const size_t n = onFoodDelivered.size();
    for (size_t i = 0; i < n && i < onFoodDelivered.size(); ++i) {
        if (!onFoodDelivered[i].owner.resolveRaw()) continue;
        auto callback = onFoodDelivered[i].callback;  // a callback may unsubscribe itself
        if (callback) callback();
    }
    onFoodDelivered.erase(std::remove_if(onFoodDelivered.begin(), onFoodDelivered.end(),
                                         [](const Subscriber& s) { return !s.owner.resolveRaw(); }),
                          onFoodDelivered.end());
}

void GameEvents::onCreated() { current = Ref<GameEvents>(this); }

void GameEvents::onDestroyed() {
    if (current.get() == this) current = nullptr;
}

}  // namespace sp
