#include "app/RestaurantScene.h"

#include "app/SceneParts.h"
#include "engine/core/World.h"

namespace sp {

std::function<void(World&)> restaurantScene(const SceneConfig& config) {
    return [config](World& w) {
        Hud hud = buildHud(w);
        buildServices(w, config, hud);
    };
}

}  // namespace sp
