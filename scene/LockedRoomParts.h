#pragma once
#include <vector>

namespace sp {

class SceneBuilder;
class SceneObject;
class BuyPoint;

/// For every buy point that unlocks a room (an area buy point), a preview of that room while it
/// is not bought: the outline of each of its tables and chairs on the floor and a sign over the
/// room's middle with its name and price. Made from the room's own tables, so any room a scene
/// adds gets one.
void buildLockedRoomPreviews(SceneBuilder& b, SceneObject& root, const std::vector<BuyPoint*>& buyPoints);

}  // namespace sp
