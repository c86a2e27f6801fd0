#pragma once
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/nav/NavSurface.h"

namespace sp {

/// Marks its object as a solid obstacle for surface builds: a box of `size` (full extents in the
/// object's local units) around `center`, following the object's position, yaw and scale. The
/// surface keeps the agent radius away from it. Only active, enabled markers count.
class NavObstacle : public Component {
public:
    glm::vec3 size{1.0f};
    glm::vec3 center{0.0f};

    /// The marked box in world space.
    NavBox worldBox() const;
};

}  // namespace sp
