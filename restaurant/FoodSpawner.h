#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "restaurant/StartOrder.h"
#include "engine/core/SceneObject.h"

namespace sp {

class Food;

/// A food station: one counter per dish kind. It fills its counters when it starts and refills a
/// counter when the dish taken from it lands on its carrier.
class FoodSpawner : public Component {
public:
    static constexpr int startOrder = kStartFoodStations;
    std::vector<Ref<Food>> food;                  ///< dish templates, index = dish kind
    std::vector<Ref<SceneObject>> foodSpawnPoint;  ///< where each kind's dish is placed
    std::vector<Ref<SceneObject>> foodTakingPoint; ///< where a waiter fetches each kind

    /// Puts a new dish of kind foodIndex on its counter.
    void SpawnFood(int32_t foodIndex);
    /// The dish of kind foodIndex waiting on its counter to be taken, or null (taken and not yet
    /// refilled, or no such counter).
    Food* DishOnCounter(int32_t foodIndex) const;

    void visitRefs(RefVisitor& v) override {
        v(food);
        v(foodSpawnPoint);
        v(foodTakingPoint);
        v(onCounter_);
    }

protected:
    void onStart() override;

private:
    std::vector<Ref<Food>> onCounter_;  ///< the last dish put on each counter
};

}  // namespace sp
