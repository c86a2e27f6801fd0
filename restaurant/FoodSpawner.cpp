/*
 * Places copies of dish templates on counters and remembers the latest one for each index. The
 * start makes one for each index that has both a template and a spot. Refills come from the dish
 * itself, which passes its stored index back once it lands on a carrier.
 */
#include "restaurant/FoodSpawner.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "restaurant/Food.h"

namespace sp {

void FoodSpawner::onStart() {
    // Every counter gets its first dish (a station of two kinds fills indices 0 and 1).
    const size_t n = std::min(food.size(), foodSpawnPoint.size());
    for (size_t i = 0; i < n; ++i) SpawnFood(static_cast<int32_t>(i));
}

void FoodSpawner::SpawnFood(int32_t foodIndex) {
    if (foodIndex < 0 || static_cast<size_t>(foodIndex) >= food.size() ||
        static_cast<size_t>(foodIndex) >= foodSpawnPoint.size()) {
        Log::error("food station has no counter " + std::to_string(foodIndex));
        return;
    }
    Food* tmpl = food[static_cast<size_t>(foodIndex)].get();
    SceneObject* at = foodSpawnPoint[static_cast<size_t>(foodIndex)].get();
    if (!tmpl || !at) {
        Log::error("food station counter " + std::to_string(foodIndex) + " is missing its dish or spot");
        return;
    }
    SceneObject& copy = world().instantiate(tmpl->object(), at->position(), object().rotation(), &object());
    auto* dish = copy.getComponent<Food>();
    if (!dish) return;
    dish->foodIndex = foodIndex;
    // Must follow the placement, because it tests the copy's collider where it now stands.
    dish->NoteCarriersAlreadyInside();
    // The index was checked against the size of food above, so this size makes the write below
    // valid.
    if (onCounter_.size() < food.size()) onCounter_.resize(food.size());
    onCounter_[static_cast<size_t>(foodIndex)] = Ref<Food>(dish);
}

Food* FoodSpawner::DishOnCounter(int32_t foodIndex) const {
    if (foodIndex < 0 || static_cast<size_t>(foodIndex) >= onCounter_.size()) return nullptr;
    Food* dish = onCounter_[static_cast<size_t>(foodIndex)].get();
    // A taken dish stays recorded until its refill, but Food clears goToPlayerBack on pickup, so
    // the counter counts as empty meanwhile.
    return dish && dish->goToPlayerBack ? dish : nullptr;
}

}  // namespace sp
