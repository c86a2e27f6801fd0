#pragma once
#include <glm/glm.hpp>

#include "engine/render/Material.h"
#include "restaurant/Upgrades.h"
#include "scene/RestaurantScene.h"
#include "scene/SceneParts.h"

namespace sp {

class OfflineEarnings;
class SceneBuilder;
class UpgradePad;

/// The upgrade levels with their prices, and the HUD line that lists them.
Upgrades& buildUpgrades(World& w, Hud& hud);
/// A pad on the floor that sells the levels of one upgrade, with its caption and price.
UpgradePad& buildUpgradePad(SceneBuilder& b, SceneObject& parent, UpgradeKind kind, glm::vec3 at, Upgrades& upgrades);
/// The "While you were away" panel on the HUD and the component that fills it.
OfflineEarnings& buildAwayPanel(World& w, Hud& hud, const SceneConfig& config);

}  // namespace sp
