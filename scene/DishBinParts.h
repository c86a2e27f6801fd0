#pragma once
#include <glm/glm.hpp>

namespace sp {

class SceneBuilder;
class SceneObject;
class PlayerManager;

/// The bin for unwanted dishes beside the first counter: a grey bin with a lid against the wall
/// and the spot in front of it (a dark red disc marked "BIN") where the cook empties the stack.
void buildDishBin(SceneBuilder& b, SceneObject& root, PlayerManager& player, glm::vec3 spot, glm::vec3 binAt);

}  // namespace sp
