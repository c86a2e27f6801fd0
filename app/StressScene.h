#pragma once
#include <vector>

#include "app/RestaurantScene.h"

namespace sp {

class GameObject;
class SceneBuilder;
struct Hud;

/// The templates of the shipped restaurant that a generated one reuses.
struct StressTemplates {
    std::vector<GameObject*> dishes;  ///< dish templates, index = dish kind
    GameObject* customer = nullptr;
    GameObject* waiter = nullptr;
    GameObject* moneySprite = nullptr;
    GameObject* camera = nullptr;  ///< the main camera's object; it follows the player
};

/// A generated restaurant for benchmarks: config.stressTables active tables in a grid on one big
/// floor (rows of ten, each row with its own customer spawner so every table fills within
/// seconds), one food station, and a waiter station already in place with config.stressWaiters
/// hired waiters. No buy points, and guests leave no cash piles (nobody would collect them).
/// Everything is made of the game's own components.
void buildStressRestaurant(SceneBuilder& b, const SceneConfig& config, Hud& hud, const StressTemplates& templates);

}  // namespace sp
