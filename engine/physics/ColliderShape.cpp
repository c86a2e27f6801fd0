#include "engine/physics/ColliderShape.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/SceneObject.h"

namespace sp {

namespace {

// Signed gap between the intervals [a0, a1] and [b0, b1]: positive when a lies above b, negative
// when below, 0 when they overlap.
float intervalGap(float a0, float a1, float b0, float b1) {
    if (a0 > b1) return a0 - b1;
    if (a1 < b0) return a1 - b0;
    return 0.f;
}

// A world-space offset from a box's centre into the box's own (yaw) frame, and back.
glm::vec3 toBox(const WorldShape& box, const glm::vec3& d) {
    return {d.x * box.cosYaw - d.z * box.sinYaw, d.y, d.x * box.sinYaw + d.z * box.cosYaw};
}
glm::vec3 fromBox(const WorldShape& box, const glm::vec3& v) {
    return {v.x * box.cosYaw + v.z * box.sinYaw, v.y, -v.x * box.sinYaw + v.z * box.cosYaw};
}

// Offset from the closest point of the box to the closest point of the round shape's segment,
// in the box's frame.
glm::vec3 roundToBoxOffset(const WorldShape& round, const WorldShape& box) {
    const glm::vec3 l = toBox(box, round.center - box.center);
    const float dx = l.x - std::clamp(l.x, -box.half.x, box.half.x);
    const float dz = l.z - std::clamp(l.z, -box.half.z, box.half.z);
    const float dy = intervalGap(l.y - round.halfHeight, l.y + round.halfHeight, -box.half.y, box.half.y);
    return {dx, dy, dz};
}

glm::vec3 roundToRoundOffset(const WorldShape& a, const WorldShape& b) {
    const float dy = intervalGap(a.center.y - a.halfHeight, a.center.y + a.halfHeight,
                                 b.center.y - b.halfHeight, b.center.y + b.halfHeight);
    return {a.center.x - b.center.x, dy, a.center.z - b.center.z};
}

bool boxesOverlap(const WorldShape& a, const WorldShape& b) {
    if (std::abs(a.center.y - b.center.y) >= a.half.y + b.half.y) return false;
    const float dx = b.center.x - a.center.x;
    const float dz = b.center.z - a.center.z;
    // Separating axes in the horizontal plane: the two local X and Z axes of each box.
    const float axes[4][2] = {
        {a.cosYaw, -a.sinYaw}, {a.sinYaw, a.cosYaw}, {b.cosYaw, -b.sinYaw}, {b.sinYaw, b.cosYaw}};
    for (const auto& u : axes) {
        const float ra = a.half.x * std::abs(a.cosYaw * u[0] - a.sinYaw * u[1]) +
                         a.half.z * std::abs(a.sinYaw * u[0] + a.cosYaw * u[1]);
        const float rb = b.half.x * std::abs(b.cosYaw * u[0] - b.sinYaw * u[1]) +
                         b.half.z * std::abs(b.sinYaw * u[0] + b.cosYaw * u[1]);
        if (std::abs(dx * u[0] + dz * u[1]) >= ra + rb) return false;
    }
    return true;
}

}  // namespace

WorldShape WorldShape::round(const glm::vec3& center, float radius, float halfHeight) {
    WorldShape s;
    s.kind = Kind::Round;
    s.center = center;
    s.radius = std::max(0.f, radius);
    s.halfHeight = std::max(0.f, halfHeight);
    return s;
}

WorldShape WorldShape::box(const glm::vec3& center, const glm::vec3& half, float cosYaw, float sinYaw) {
    WorldShape s;
    s.kind = Kind::Box;
    s.center = center;
    s.half = glm::abs(half);
    s.cosYaw = cosYaw;
    s.sinYaw = sinYaw;
    return s;
}

Aabb WorldShape::bounds() const {
    if (kind == Kind::Round) {
        const glm::vec3 e(radius, halfHeight + radius, radius);
        return {center - e, center + e};
    }
    const float c = std::abs(cosYaw);
    const float s = std::abs(sinYaw);
    const glm::vec3 e(c * half.x + s * half.z, half.y, s * half.x + c * half.z);
    return {center - e, center + e};
}

bool shapesOverlap(const WorldShape& a, const WorldShape& b) {
    using K = WorldShape::Kind;
    if (a.kind == K::Box && b.kind == K::Box) return boxesOverlap(a, b);
    if (a.kind == K::Round && b.kind == K::Round) {
        const glm::vec3 d = roundToRoundOffset(a, b);
        const float r = a.radius + b.radius;
        return glm::dot(d, d) < r * r;
    }
    const WorldShape& round = a.kind == K::Round ? a : b;
    const WorldShape& box = a.kind == K::Round ? b : a;
    const glm::vec3 d = roundToBoxOffset(round, box);
    return glm::dot(d, d) < round.radius * round.radius;
}

bool roundPenetration(const WorldShape& mover, const WorldShape& obstacle, glm::vec3& normal, float& depth) {
    if (obstacle.kind == WorldShape::Kind::Round) {
        const glm::vec3 d = roundToRoundOffset(mover, obstacle);
        const float r = mover.radius + obstacle.radius;
        const float d2 = glm::dot(d, d);
        if (d2 >= r * r) return false;
        if (d2 > 1e-12f) {
            const float len = std::sqrt(d2);
            normal = d / len;
            depth = r - len;
        } else {
            normal = glm::vec3(1, 0, 0);  // axes coincide: any horizontal way out will do
            depth = r;
        }
        return true;
    }
    const glm::vec3 d = roundToBoxOffset(mover, obstacle);
    const float d2 = glm::dot(d, d);
    const float r = mover.radius;
    if (d2 >= r * r) return false;
    if (d2 > 1e-12f) {
        const float len = std::sqrt(d2);
        normal = fromBox(obstacle, d / len);
        depth = r - len;
        return true;
    }
    // The segment reaches into the box: leave through the nearest face.
    const glm::vec3 l = toBox(obstacle, mover.center - obstacle.center);
    const glm::vec3& h = obstacle.half;
    const float y0 = l.y - mover.halfHeight;
    const float y1 = l.y + mover.halfHeight;
    const struct {
        float depth;
        glm::vec3 n;
    } faces[6] = {{h.y - y0 + r, {0, 1, 0}},   {y1 + h.y + r, {0, -1, 0}}, {h.x - l.x + r, {1, 0, 0}},
                  {l.x + h.x + r, {-1, 0, 0}}, {h.z - l.z + r, {0, 0, 1}}, {l.z + h.z + r, {0, 0, -1}}};
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (faces[i].depth < faces[best].depth) best = i;
    normal = fromBox(obstacle, faces[best].n);
    depth = faces[best].depth;
    return true;
}

glm::mat4 worldMatrixOf(const SceneObject& object) {
    // A child's comes from the chain its object keeps; a root's is its local transform, put
    // together directly (cheaper than the general product, the same values).
    if (object.parent()) return object.localToWorld();
    glm::mat3 r = glm::mat3_cast(object.localRotation());
    const glm::vec3& s = object.localScale();
    r[0] *= s.x;
    r[1] *= s.y;
    r[2] *= s.z;
    glm::mat4 m(r);
    m[3] = glm::vec4(object.localPosition(), 1.f);
    return m;
}

glm::vec3 matrixScale(const glm::mat4& m) {
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

void matrixYaw(const glm::mat4& m, float& cosYaw, float& sinYaw) {
    // The local X axis in world is (cos, 0, -sin); fall back to the Z axis (sin, 0, cos) when X
    // points (nearly) straight up or down.
    float c = m[0].x, s = -m[0].z;
    float len = std::sqrt(c * c + s * s);
    if (len < 1e-6f) {
        c = m[2].z;
        s = m[2].x;
        len = std::sqrt(c * c + s * s);
    }
    if (len < 1e-6f) {
        cosYaw = 1.f;
        sinYaw = 0.f;
        return;
    }
    cosYaw = c / len;
    sinYaw = s / len;
}

}  // namespace sp
