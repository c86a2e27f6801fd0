#pragma once
#include <glm/glm.hpp>

namespace sp {

/// An axis-aligned box in world space.
struct Aabb {
    glm::vec3 min{0.f};
    glm::vec3 max{0.f};

    /// True when the interiors intersect (boxes that only touch do not overlap).
    bool overlaps(const Aabb& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y && min.z < o.max.z &&
               o.min.z < max.z;
    }
    Aabb expanded(float margin) const { return {min - glm::vec3(margin), max + glm::vec3(margin)}; }
    Aabb merged(const Aabb& o) const { return {glm::min(min, o.min), glm::max(max, o.max)}; }
};

/// A collider's volume in world space. Two kinds cover every collider:
///  - Round: the points within `radius` of an upright segment (centre +- halfHeight along world +Y).
///    A sphere is a round shape with halfHeight 0; capsules always stand upright.
///  - Box: a box turned about world +Y only (yaw); pitch and roll of its object are ignored.
struct WorldShape {
    enum class Kind { Round, Box };
    Kind kind = Kind::Round;
    glm::vec3 center{0.f};
    float radius = 0.f;      ///< Round: radius.
    float halfHeight = 0.f;  ///< Round: half length of the upright segment.
    glm::vec3 half{0.f};     ///< Box: half extents along its own axes.
    float cosYaw = 1.f;      ///< Box: its local +X in world is (cosYaw, 0, -sinYaw).
    float sinYaw = 0.f;      ///<      its local +Z in world is (sinYaw, 0, cosYaw).

    Aabb bounds() const;
    friend bool operator==(const WorldShape&, const WorldShape&) = default;

    static WorldShape round(const glm::vec3& center, float radius, float halfHeight);
    static WorldShape box(const glm::vec3& center, const glm::vec3& half, float cosYaw, float sinYaw);
};

/// True when the interiors of the two shapes intersect (shapes that only touch do not overlap).
bool shapesOverlap(const WorldShape& a, const WorldShape& b);

/// How far, and along which unit direction, the round shape `mover` must move to stop
/// penetrating `obstacle`. Returns false when they do not penetrate.
bool roundPenetration(const WorldShape& mover, const WorldShape& obstacle, glm::vec3& normal, float& depth);

/// The world matrix of an object's transform (position, rotation, scale through its parents), as
/// the object keeps it (SceneObject::localToWorld) for a child.
class SceneObject;
glm::mat4 worldMatrixOf(const SceneObject& object);

/// Shape helpers used by the collider classes: the scale along each axis of a world matrix and a
/// box's yaw from its matrix.
glm::vec3 matrixScale(const glm::mat4& m);
void matrixYaw(const glm::mat4& m, float& cosYaw, float& sinYaw);

}  // namespace sp
