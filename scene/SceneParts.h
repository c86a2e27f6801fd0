#pragma once
#include "scene/RestaurantScene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"

namespace sp {

class World;
class UiCanvas;
class CanvasUiManager;
class UiButtonElement;
class WaiterSpawner;
class Joystick;
class SceneBuilder;
class Table;
class UiTextElement;
class UiImageElement;

/// Where a carrier's stack starts (its back anchor, child 1): just above and behind the head, so
/// the dishes stay in view from the camera whichever way the carrier faces.
inline const glm::vec3 kCarryAnchor{0.f, 2.3f, -0.15f};

/// The HUD canvas and the elements other parts of the scene refer to.
struct Hud {
    SceneObject* canvas = nullptr;
    CanvasUiManager* manager = nullptr;
    SceneObject* moneyIcon = nullptr;
    UiButtonElement* soundButton = nullptr;
};

/// The HUD: money counter with its icon, the drag-to-move hint, the sound button.
Hud buildHud(World& w);
/// GameManager, AudioManager with its channels and cue clips, GameEvents.
void buildServices(World& w, const SceneConfig& config, Hud& hud);
/// The package's music manager (two channels) and the developer log; its panel and toggle button
/// only with the developer keys on. Both survive scene reloads.
void buildDiagnostics(World& w, const SceneConfig& config);
/// The waiter station's hire menu on the HUD (hidden until the player steps on the station).
void buildHireMenu(World& w, Hud& hud, WaiterSpawner& station);
/// The line under the money counter that tells how much of the player's room is bought.
UiTextElement& buildAreaLabel(World& w, Hud& hud);
/// The guide's marker at the screen edge and the icon inside it, on the HUD.
struct EdgeMarker {
    UiImageElement* marker = nullptr;
    UiImageElement* icon = nullptr;
};
EdgeMarker buildEdgeMarker(World& w, Hud& hud);
/// The floating joystick's two images on the HUD and the component that reads the pointer.
Joystick& buildJoystick(World& w, Hud& hud);
/// Materials of a table: cloth top, wooden leg and foot, chair.
struct TableLook {
    Material cloth, wood, chair;
};
/// A table with its chair on the +z side (yaw 0: the guest faces the camera), its top anchor and
/// the trigger volume in which dishes land and carriers serve.
Table& buildTable(SceneBuilder& b, const TableLook& look, SceneObject& parent, const std::string& name, glm::vec3 at);
/// The player at `at`: the cook's figure (child 0), the back anchor (child 1), the character
/// capsule, movement, carrying and serving, steered by a new joystick; the camera (when given)
/// follows it.
SceneObject& buildPlayer(SceneBuilder& b, Hud& hud, SceneObject* moneySprite, SceneObject* camera, glm::vec3 at);

}  // namespace sp
