#include "restaurant/GameEvents.h"

#include <algorithm>

#include "engine/core/SceneObject.h"

namespace sp {

Ref<GameEvents> GameEvents::current;

int GameEvents::subscribe(const Component& owner, std::function<void()> callback) {
    onFoodDelivered.push_back({nextId_, owner.refBase(), std::move(callback)});
    return nextId_++;
}

void GameEvents::unsubscribe(int id) {
    if (raising_ > 0) {
        // Erasing now would shift the entries the raise is walking: mark it, drop it afterwards.
        for (auto& s : onFoodDelivered)
            if (s.id == id) s.removed = true;
        return;
    }
    onFoodDelivered.erase(std::remove_if(onFoodDelivered.begin(), onFoodDelivered.end(),
                                         [id](const Subscriber& s) { return s.id == id; }),
                          onFoodDelivered.end());
}

void GameEvents::FoodDelivered() {
    // Subscribers added while raising are called from the next raise on; one removed while raising
    // is not called again, and the others are each called once.
    const size_t n = onFoodDelivered.size();
    ++raising_;
    for (size_t i = 0; i < n && i < onFoodDelivered.size(); ++i) {
        if (onFoodDelivered[i].removed || !onFoodDelivered[i].owner.resolveRaw()) continue;
        auto callback = onFoodDelivered[i].callback;  // the vector may grow while it runs
        if (callback) callback();
    }
    --raising_;
    if (raising_ > 0) return;
    onFoodDelivered.erase(std::remove_if(onFoodDelivered.begin(), onFoodDelivered.end(),
                                         [](const Subscriber& s) { return s.removed || !s.owner.resolveRaw(); }),
                          onFoodDelivered.end());
}

void GameEvents::onCreated() { current = Ref<GameEvents>(this); }

void GameEvents::onDestroyed() {
    if (current.get() == this) current = nullptr;
}

}  // namespace sp
