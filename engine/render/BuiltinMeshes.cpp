/*
 * Builds each shape as parallel arrays of positions, normals and texture coordinates, plus
 * triangle indices into them. Points are stored more than once where the normal or the coordinate
 * has to differ, as at cube edges, cap rims and texture seams. Winding is settled by geometry: a
 * triangle's cross product is compared with an outward direction and its indices are swapped when
 * they disagree. The make functions return a fresh mesh, while the accessors build one with
 * default detail on first use and share it from then on.
 */
#include "engine/render/BuiltinMeshes.h"

#include <array>
#include <cmath>

namespace sp {
namespace {

constexpr float kPi = 3.14159265358979f;

// Emits the two triangles of a quad whose corners a, b, c, d go round its edge, wound
// counter-clockwise as seen from the side `outward` points to.
void addQuad(std::vector<std::uint32_t>& out, const std::vector<glm::vec3>& p, std::uint32_t a,
             std::uint32_t b, std::uint32_t c, std::uint32_t d, const glm::vec3& outward) {
    // Only the first triangle is tested and the second follows it, so the quad must be flat and
    // convex. The length of outward does not matter, only its side.
    const glm::vec3 n = glm::cross(p[b] - p[a], p[c] - p[a]);
    if (glm::dot(n, outward) >= 0.0f) {
        out.insert(out.end(), {a, b, c, a, c, d});
    } else {
        // Swapping the last two indices of each triangle reverses both and keeps the same
        // diagonal, a to c.
        out.insert(out.end(), {a, c, b, a, d, c});
    }
}

}  // namespace

Mesh BuiltinMeshes::makeCube() {
    // Positions derived from the per-face coordinate table (u along the first axis the table
    // names, v along the second) so that every face tiles without mirroring when seen from
    // outside with the engine's axes (x right, y up, z forward; see Camera).
    std::vector<glm::vec3> p = {
        {0.5f, -0.5f, 0.5f},   {-0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f},    // front
        {0.5f, 0.5f, -0.5f},   {-0.5f, 0.5f, -0.5f},                                                // top
        {0.5f, -0.5f, -0.5f},  {-0.5f, -0.5f, -0.5f},                                               // back
        {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f},                                                 // top
        {0.5f, 0.5f, -0.5f},   {-0.5f, 0.5f, -0.5f},                                                // back
        {0.5f, -0.5f, -0.5f},  {0.5f, -0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f},  {-0.5f, -0.5f, -0.5f},  // bottom
        {-0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, -0.5f},  // left
        {0.5f, -0.5f, -0.5f},  {0.5f, 0.5f, -0.5f},  {0.5f, 0.5f, 0.5f},    {0.5f, -0.5f, 0.5f},    // right
    };
    const glm::vec3 front(0, 0, 1), back(0, 0, -1), top(0, 1, 0), bottom(0, -1, 0), left(-1, 0, 0),
        right(1, 0, 0);
    // Must stay in step with p: top and back each come in two separate pairs, 4-5 with 8-9 and 6-7
    // with 10-11.
    std::vector<glm::vec3> n = {front, front, front, front, top,    top,    back,   back,
                                top,   top,   back,  back,  bottom, bottom, bottom, bottom,
                                left,  left,  left,  left,  right,  right,  right,  right};
    // On the front u runs towards -x and on the back towards +x, since they are seen from opposite
    // sides; v rises with y on all four upright faces. On top v follows +z, on the bottom -z.
    std::vector<glm::vec2> uv = {
        {0, 0}, {1, 0}, {0, 1}, {1, 1},  //
        {1, 0}, {0, 0}, {1, 0}, {0, 0},  //
        {1, 1}, {0, 1}, {1, 1}, {0, 1},  //
        {1, 1}, {1, 0}, {0, 0}, {0, 1},  //
        {0, 0}, {0, 1}, {1, 1}, {1, 0},  //
        {0, 0}, {0, 1}, {1, 1}, {1, 0},  //
    };
    std::vector<std::uint32_t> idx;
    // The front is stored row by row, so 3 comes before 2 here to go round the edge; 0, 1, 2, 3
    // would cross over itself.
    addQuad(idx, p, 0, 1, 3, 2, front);
    addQuad(idx, p, 5, 4, 8, 9, top);
    addQuad(idx, p, 7, 6, 10, 11, back);
    addQuad(idx, p, 14, 13, 12, 15, bottom);
    addQuad(idx, p, 16, 17, 18, 19, left);
    addQuad(idx, p, 20, 21, 22, 23, right);

    Mesh m("Cube");
    m.setPositions(std::move(p));
    m.setNormals(std::move(n));
    m.setUvs(std::move(uv));
    m.setIndices(std::move(idx));
    return m;
}

Mesh BuiltinMeshes::makeCylinder(int segments) {
    std::vector<glm::vec3> p, n;
    std::vector<glm::vec2> uv;
    std::vector<std::uint32_t> idx;
    // Side: a ring of vertices at the bottom and top (the seam vertex is doubled).
    for (int i = 0; i <= segments; ++i) {
        // t serves as both the turn and u, so the last pair lies on the first but has u = 1.
        // Without it the final segment would run the texture backwards to 0. segments must be
        // positive, as it is the divisor.
        const float t = static_cast<float>(i) / segments;
        const float a = t * 2.0f * kPi;
        const glm::vec3 dir(std::cos(a), 0.0f, -std::sin(a));
        p.push_back(dir * 0.5f + glm::vec3(0, -0.5f, 0));
        p.push_back(dir * 0.5f + glm::vec3(0, 0.5f, 0));
        n.push_back(dir);
        n.push_back(dir);
        uv.push_back({t, 0.0f});
        uv.push_back({t, 1.0f});
    }
    for (int i = 0; i < segments; ++i) {
        // Vertices alternate bottom and top, so column 3 starts at 6 and its quad is 6, 8, 9, 7.
        const auto b = static_cast<std::uint32_t>(i * 2);
        // The sum of the two column normals points out through the middle of the flat facet
        // between them.
        addQuad(idx, p, b, b + 2, b + 3, b + 1, n[b] + n[b + 2]);
    }
    // Caps: a centre vertex and a fan.
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? -0.5f : 0.5f;
        const glm::vec3 normal(0, cap == 0 ? -1.0f : 1.0f, 0);
        // Taken before the centre is pushed, so it is that vertex's index. With 16 segments the
        // side uses 34 vertices and each cap 18, which puts the centres at 34 and 52.
        const auto centre = static_cast<std::uint32_t>(p.size());
        p.push_back({0, y, 0});
        n.push_back(normal);
        uv.push_back({0.5f, 0.5f});
        for (int i = 0; i <= segments; ++i) {
            const float a = static_cast<float>(i) / segments * 2.0f * kPi;
            p.push_back({0.5f * std::cos(a), y, -0.5f * std::sin(a)});
            n.push_back(normal);
            // Maps the cap to a circle filling the texture: angle 0 gives (1, 0.5) and a quarter
            // turn gives (0.5, 1).
            uv.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (int i = 0; i < segments; ++i) {
            // The rim's doubled last vertex saves a wrap-around: with 16 segments the final b is
            // centre + 17, still within this cap.
            const std::uint32_t a = centre + 1 + i, b = centre + 2 + i;
            const glm::vec3 c = glm::cross(p[a] - p[centre], p[b] - p[centre]);
            // Both rims run the same way round, which suits the top cap; the bottom one faces down
            // and takes the swapped order.
            if (glm::dot(c, normal) >= 0) {
                idx.insert(idx.end(), {centre, a, b});
            } else {
                idx.insert(idx.end(), {centre, b, a});
            }
        }
    }
    Mesh m("Cylinder");
    m.setPositions(std::move(p));
    m.setNormals(std::move(n));
    m.setUvs(std::move(uv));
    m.setIndices(std::move(idx));
    return m;
}

namespace {

// Latitude-longitude sphere section between polar angles [theta0, theta1], centred at `centre`,
// with v running from v0 to v1.
void addSphereBand(std::vector<glm::vec3>& p, std::vector<glm::vec3>& n, std::vector<glm::vec2>& uv,
                   std::vector<std::uint32_t>& idx, int segments, int rings, float theta0, float theta1,
                   const glm::vec3& centre, float v0, float v1) {
    // Indices are offset by what the arrays already hold, so several bands can share one mesh.
    const auto base = static_cast<std::uint32_t>(p.size());
    for (int r = 0; r <= rings; ++r) {
        const float tr = static_cast<float>(r) / rings;
        const float theta = theta0 + (theta1 - theta0) * tr;  // 0 = top pole
        for (int s = 0; s <= segments; ++s) {
            const float ts = static_cast<float>(s) / segments;
            const float phi = ts * 2.0f * kPi;
            // Snap the poles so their triangles come out exactly degenerate and are skipped.
            float st = std::sin(theta), ct = std::cos(theta);
            // The sine of a float pi is tiny but not zero, which would leave sliver triangles at
            // the bottom pole.
            if (std::abs(st) < 1e-5f) {
                st = 0.0f;
                ct = ct > 0 ? 1.0f : -1.0f;
            }
            const glm::vec3 dir(st * std::cos(phi), ct, -st * std::sin(phi));
            p.push_back(centre + dir * 0.5f);
            n.push_back(dir);
            uv.push_back({ts, v0 + (v1 - v0) * tr});
        }
    }
    const auto row = static_cast<std::uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // Each row holds segments + 1 vertices. With 12 segments, r = 1 and s = 2 give a =
            // base + 15, b = base + 16, c = base + 29 and d = base + 28.
            const std::uint32_t a = base + r * row + s;
            const std::uint32_t b = a + 1, c = a + row + 1, d = a + row;
            const glm::vec3 out = n[a] + n[b] + n[c] + n[d];
            // Skip the degenerate triangles at the poles.
            const glm::vec3 c1 = glm::cross(p[b] - p[a], p[c] - p[a]);
            const glm::vec3 c2 = glm::cross(p[c] - p[a], p[d] - p[a]);
            // The two cross products are added because at a pole one of them is zero and could not
            // settle the direction alone.
            const bool flip = glm::dot(c1 + c2, out) < 0;
            // At the top pole a and b coincide and this triangle drops out; at the bottom pole c
            // and d coincide and the other one does. A pole cell therefore yields one triangle.
            if (glm::length(c1) > 1e-9f) {
                if (flip) idx.insert(idx.end(), {a, c, b}); else idx.insert(idx.end(), {a, b, c});
            }
            if (glm::length(c2) > 1e-9f) {
                if (flip) idx.insert(idx.end(), {a, d, c}); else idx.insert(idx.end(), {a, c, d});
            }
        }
    }
}

Mesh makeFromParts(const char* name, std::vector<glm::vec3> p, std::vector<glm::vec3> n,
                   std::vector<glm::vec2> uv, std::vector<std::uint32_t> idx) {
    Mesh m(name);
    m.setPositions(std::move(p));
    m.setNormals(std::move(n));
    m.setUvs(std::move(uv));
    m.setIndices(std::move(idx));
    return m;
}

}  // namespace

Mesh BuiltinMeshes::makeSphere(int segments, int rings) {
    std::vector<glm::vec3> p, n;
    std::vector<glm::vec2> uv;
    std::vector<std::uint32_t> idx;
    // The polar angle starts at the top, so v is passed as 1 down to 0 to make the texture
    // upright.
    addSphereBand(p, n, uv, idx, segments, rings, 0.0f, kPi, glm::vec3(0), 1.0f, 0.0f);
    return makeFromParts("Sphere", std::move(p), std::move(n), std::move(uv), std::move(idx));
}

Mesh BuiltinMeshes::makeCapsule(int segments, int rings) {
    std::vector<glm::vec3> p, n;
    std::vector<glm::vec2> uv;
    std::vector<std::uint32_t> idx;
    const auto row = static_cast<std::uint32_t>(segments + 1);
    // This half covers y from 1 down to 0.5 and the top quarter of v. The straight wall gets 0.75
    // to 0.25 and the lower half the rest.
    addSphereBand(p, n, uv, idx, segments, rings, 0.0f, kPi / 2, glm::vec3(0, 0.5f, 0), 1.0f, 0.75f);
    // The last ring of the upper half is the top edge of the cylinder part.
    const auto top = static_cast<std::uint32_t>(p.size()) - row;
    // Read before the second band is appended, when the size is the index of its first row. With
    // 12 segments and 3 rings, top is 39 and bottom is 52.
    const auto bottom = static_cast<std::uint32_t>(p.size());
    addSphereBand(p, n, uv, idx, segments, rings, kPi / 2, kPi, glm::vec3(0, -0.5f, 0), 0.25f, 0.0f);
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
        const std::uint32_t a = top + s, b = top + s + 1, c = bottom + s + 1, d = bottom + s;
        // The wall adds no vertices: it joins the two equator rows, whose normals are already
        // horizontal, so shading runs on smoothly into the half spheres.
        addQuad(idx, p, a, b, c, d, n[a] + n[b]);
    }
    return makeFromParts("Capsule", std::move(p), std::move(n), std::move(uv), std::move(idx));
}

Mesh BuiltinMeshes::makeQuad() {
    // u along +x, v along +z: upright for a camera that looks along +z.
    std::vector<glm::vec3> p = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    std::vector<glm::vec3> n(4, glm::vec3(0, 1, 0));
    std::vector<glm::vec2> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<std::uint32_t> idx;
    // Taken as listed, the first cross product is (0, -1, 0), which opposes +y, so addQuad stores
    // 0, 2, 1 and 0, 3, 2.
    addQuad(idx, p, 0, 1, 2, 3, glm::vec3(0, 1, 0));
    return makeFromParts("Quad", std::move(p), std::move(n), std::move(uv), std::move(idx));
}

std::shared_ptr<const Mesh> BuiltinMeshes::cube() {
    // A function-local static is initialised once even if several threads make the first call
    // together; the other accessors rely on the same rule.
    static const auto mesh = std::make_shared<const Mesh>(makeCube());
    return mesh;
}

std::shared_ptr<const Mesh> BuiltinMeshes::cylinder() {
    static const auto mesh = std::make_shared<const Mesh>(makeCylinder());
    return mesh;
}

std::shared_ptr<const Mesh> BuiltinMeshes::sphere() {
    static const auto mesh = std::make_shared<const Mesh>(makeSphere());
    return mesh;
}

std::shared_ptr<const Mesh> BuiltinMeshes::capsule() {
    // The default ring count applies to each half sphere separately.
    static const auto mesh = std::make_shared<const Mesh>(makeCapsule());
    return mesh;
}

std::shared_ptr<const Mesh> BuiltinMeshes::quad() {
    static const auto mesh = std::make_shared<const Mesh>(makeQuad());
    return mesh;
}

}  // namespace sp
