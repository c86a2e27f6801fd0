#pragma once
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/nav/NavSurface.h"

namespace sp {

/// Marks its object as walkable floor for surface builds: a box of `size` (full extents in the
/// object's local units) around `center` (local offset), following the object's position, yaw
/// and scale. The top of the box is walked on. Only active, enabled markers count.
class NavFloor : public Component {
public:
    glm::vec3 size{1.0f};
    glm::vec3 center{0.0f};

    /// The marked box in world space.
    NavBox worldBox() const;
};

/// The world-space box of a local box (size, center) on object: position, yaw and scale of the
/// object are applied; its pitch and roll are ignored (floors and furniture stand upright).
NavBox navBoxOnObject(const SceneObject& object, const glm::vec3& size, const glm::vec3& center);

}  // namespace sp
