#pragma once
#include <vector>

#include "scene/RestaurantScene.h"

namespace sp {

class SceneObject;
class SceneBuilder;
struct Hud;

/// The templates of the shipped restaurant that a generated one reuses.
struct StressTemplates {
    std::vector<SceneObject*> dishes;  ///< dish templates, index = dish kind
    SceneObject* customer = nullptr;
    SceneObject* waiter = nullptr;
    SceneObject* moneySprite = nullptr;
    SceneObject* camera = nullptr;  ///< the main camera's object; it follows the player
};

/// A generated restaurant for benchmarks: config.stressTables active tables in a grid on one big
/// floor (rows of ten, each row with its own customer spawner so every table fills within
/// seconds), one food station, and a waiter station already in place with config.stressWaiters
/// hired waiters. No buy points, and guests leave no cash piles (nobody would collect them).
/// Everything is made of the game's own components.
void buildStressRestaurant(SceneBuilder& b, const SceneConfig& config, Hud& hud, const StressTemplates& templates);

}  // namespace sp
