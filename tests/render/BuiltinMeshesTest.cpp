/*
 * Checks the geometry of the built-in meshes: vertex counts, normals, winding, bounds and texture
 * coordinates. The cube tests share one coordinate table, matched with the mesh by vertex index,
 * so they depend on the exact vertex order of the cube. The first of them to use it ties the table
 * to the mesh at scale 1, and the tiling test then applies it at other scales. The parameterised
 * test puts looser demands on every shape listed at the end.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/render/BuiltinMeshes.h"

namespace sp {
namespace {

// The coordinate table the tiling of scaled cubes writes, for scale s.
std::vector<glm::vec2> tilingTable(glm::vec3 s) {
    // Entry i belongs to vertex i. Each face uses the two scale components it spans, so the
    // texture repeats instead of stretching. For s = (4, 1, 2), vertex 3 on a width-height face
    // gets (4, 1), vertex 8 on a width-depth face (4, 2) and vertex 18 on a depth-height face (2,
    // 1).
    return {
        {0, 0},       {s.x, 0},     {0, s.y},     {s.x, s.y},  //
        {s.x, 0},     {0, 0},       {s.x, 0},     {0, 0},      //
        {s.x, s.z},   {0, s.z},     {s.x, s.y},   {0, s.y},    //
        {s.x, s.z},   {s.x, 0},     {0, 0},       {0, s.z},    //
        {0, 0},       {0, s.y},     {s.z, s.y},   {s.z, 0},    //
        {0, 0},       {0, s.y},     {s.z, s.y},   {s.z, 0},    //
    };
}

// Corners are not shared between faces, because each face needs its own normal and texture
// coordinates there: 6 faces of 4 vertices and 2 triangles give 24 and 12.
TEST(BuiltinCube, Has24VerticesFourPerFaceAnd12Triangles) {
    const auto cube = BuiltinMeshes::cube();
    ASSERT_EQ(cube->vertexCount(), 24u);
    EXPECT_EQ(cube->triangleCount(), 12u);
    EXPECT_EQ(cube->uvs().size(), 24u);
    EXPECT_EQ(cube->normals().size(), 24u);
    EXPECT_EQ(cube->name(), "Cube");
    // Every vertex lies on the face its normal names.
    for (std::size_t i = 0; i < 24; ++i) {
        // The dot product picks out the coordinate along the normal, which is half the edge of a
        // unit cube. A normal pointing inwards would give -0.5.
        EXPECT_FLOAT_EQ(glm::dot(cube->positions()[i], cube->normals()[i]), 0.5f) << "vertex " << i;
    }
}

TEST(BuiltinCube, PlainCoordinatesAreTheTableAtUnitScale) {
    const auto cube = BuiltinMeshes::cube();
    const auto table = tilingTable(glm::vec3(1));
    for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(cube->uvs()[i], table[i]) << "vertex " << i;
}

// For every triangle of the scaled cube, the texture must advance exactly one repeat per world
// unit along both face axes, with the axes at right angles and not mirrored seen from outside.
// With the engine's axes (x right, y up, z forward) a face seen from outside shows u to the right
// and v up when cross(dP/du, dP/dv) points into the cube.
TEST(BuiltinCube, TilingTableRepeatsOncePerUnitOnEveryFace) {
    // Unequal components expose a table that mixes up two axes, which scale (1, 1, 1) alone would
    // let through.
    const std::array<glm::vec3, 4> scales = {glm::vec3(1, 1, 1), glm::vec3(4, 1, 2), glm::vec3(2.5f, 3, 0.5f),
                                             glm::vec3(10, 0.2f, 7)};
    const auto cube = BuiltinMeshes::cube();
    for (const glm::vec3& s : scales) {
        const auto uv = tilingTable(s);
        const auto& idx = cube->indices();
        std::array<int, 6> trianglesPerFace{};
        for (std::size_t t = 0; t < idx.size(); t += 3) {
            const std::uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
            SCOPED_TRACE("scale " + std::to_string(s.x) + "," + std::to_string(s.y) + "," + std::to_string(s.z) +
                         " triangle " + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c));
            const glm::vec3 pa = cube->positions()[a] * s, pb = cube->positions()[b] * s, pc = cube->positions()[c] * s;
            const glm::vec2 ta = uv[a], tb = uv[b], tc = uv[c];
            // Solves for the world movement per unit of u and v. The two edges equal (dPdu, dPdv)
            // times dT, so the edges times the inverse of dT give both vectors. glm indexes by
            // column first, so inv[0] holds the weights for dPdu and inv[1] those for dPdv. An
            // edge 4 units long over which u grows by 4 gives length 1; if u grew by only 1, the
            // length would be 4.
            const glm::mat2 dT(tb - ta, tc - ta);
            // A singular matrix has no inverse. Three corners of a face's rectangle give its area
            // as the determinant, which is at least 1 for the scales above, far from this limit.
            ASSERT_GT(std::abs(glm::determinant(dT)), 1e-6f) << "degenerate texture triangle";
            const glm::mat2 inv = glm::inverse(dT);
            const glm::vec3 e1 = pb - pa, e2 = pc - pa;
            const glm::vec3 dPdu = e1 * inv[0][0] + e2 * inv[0][1];
            const glm::vec3 dPdv = e1 * inv[1][0] + e2 * inv[1][1];
            EXPECT_NEAR(glm::length(dPdu), 1.0f, 1e-4f);
            EXPECT_NEAR(glm::length(dPdv), 1.0f, 1e-4f);
            EXPECT_NEAR(glm::dot(dPdu, dPdv), 0.0f, 1e-4f);
            const glm::vec3 n = cube->normals()[a];
            // For a face with normal -z, seen by looking along +z, u runs along +x and v along +y.
            // Their cross product is +z, and its dot product with the normal is -1.
            EXPECT_LT(glm::dot(glm::cross(dPdu, dPdv), n), 0.0f) << "mirrored";
            EXPECT_EQ(cube->normals()[b], n);
            EXPECT_EQ(cube->normals()[c], n);
            // The normals lie along the axes, so half a unit separates the cases despite rounding.
            // What is left over is -z.
            const int face = n.x > 0.5f ? 0 : n.x < -0.5f ? 1 : n.y > 0.5f ? 2 : n.y < -0.5f ? 3 : n.z > 0.5f ? 4 : 5;
            ++trianglesPerFace[face];
        }
        // The total of 12 triangles would also hold if one face were doubled and another left out.
        for (int f = 0; f < 6; ++f) EXPECT_EQ(trianglesPerFace[f], 2) << "face " << f;
    }
}

TEST(BuiltinCube, FacesNamedByTheTableSpanTheirAxes) {
    // Which groups of vertices lie on which face: width-height, depth-height, width-depth.
    struct Case {
        std::array<int, 4> vertices;
        int constantAxis;
    };
    // The second number is the axis that stays constant: 0 is x, 1 is y, 2 is z. Two faces have
    // their vertices interleaved, 6, 7, 10, 11 with 4, 5, 8, 9, so a face is not simply the next
    // four vertices.
    const std::array<Case, 6> cases = {{{{0, 1, 2, 3}, 2},
                                        {{6, 7, 10, 11}, 2},
                                        {{4, 5, 8, 9}, 1},
                                        {{12, 13, 14, 15}, 1},
                                        {{16, 17, 18, 19}, 0},
                                        {{20, 21, 22, 23}, 0}}};
    const auto cube = BuiltinMeshes::cube();
    for (const Case& c : cases) {
        const float value = cube->positions()[c.vertices[0]][c.constantAxis];
        for (int v : c.vertices) EXPECT_EQ(cube->positions()[v][c.constantAxis], value) << "vertex " << v;
    }
}

// One shape for the parameterised test. The name has to equal the mesh's own name and also becomes
// the suffix of the test's name.
struct ShapeCase {
    const char* name;
    std::shared_ptr<const Mesh> (*make)();
    glm::vec3 halfExtent;
};

class BuiltinShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(BuiltinShape, IsClosedOutwardAndWithinBounds) {
    const ShapeCase& c = GetParam();
    const auto mesh = c.make();
    EXPECT_EQ(mesh->name(), c.name);
    ASSERT_GT(mesh->triangleCount(), 0u);
    EXPECT_EQ(mesh->normals().size(), mesh->vertexCount());
    EXPECT_EQ(mesh->uvs().size(), mesh->vertexCount());
    // Has to come before the triangle loop, which uses the indices without further checks.
    for (std::uint32_t i : mesh->indices()) ASSERT_LT(i, mesh->vertexCount());
    for (const glm::vec3& p : mesh->positions()) {
        EXPECT_LE(std::abs(p.x), c.halfExtent.x + 1e-5f);
        EXPECT_LE(std::abs(p.y), c.halfExtent.y + 1e-5f);
        EXPECT_LE(std::abs(p.z), c.halfExtent.z + 1e-5f);
    }
    const auto& idx = mesh->indices();
    for (std::size_t t = 0; t < idx.size(); t += 3) {
        const glm::vec3 a = mesh->positions()[idx[t]], b = mesh->positions()[idx[t + 1]], d = mesh->positions()[idx[t + 2]];
        // The cross product follows the winding, the summed vertex normals the side the surface
        // should face. A triangle without area gives 0 and fails as well.
        const glm::vec3 n = glm::cross(b - a, d - a);
        const glm::vec3 vn = mesh->normals()[idx[t]] + mesh->normals()[idx[t + 1]] + mesh->normals()[idx[t + 2]];
        EXPECT_GT(glm::dot(n, vn), 0.0f) << "triangle " << t / 3 << " wound inwards";
    }
}

// The half extents are upper bounds around the origin. The capsule may reach 1 up and down, and
// the quad has to be flat in y.
INSTANTIATE_TEST_SUITE_P(Shapes, BuiltinShape,
                         ::testing::Values(ShapeCase{"Cube", &BuiltinMeshes::cube, glm::vec3(0.5f)},
                                           ShapeCase{"Cylinder", &BuiltinMeshes::cylinder, glm::vec3(0.5f)},
                                           ShapeCase{"Sphere", &BuiltinMeshes::sphere, glm::vec3(0.5f)},
                                           ShapeCase{"Capsule", &BuiltinMeshes::capsule, glm::vec3(0.5f, 1.0f, 0.5f)},
                                           ShapeCase{"Quad", &BuiltinMeshes::quad, glm::vec3(0.5f, 0.0f, 0.5f)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BuiltinMeshes, SharedInstancesAreTheSameObject) {
    // cube() hands out one shared object, while makeCube() builds another mesh with an id of its
    // own.
    EXPECT_EQ(BuiltinMeshes::cube().get(), BuiltinMeshes::cube().get());
    EXPECT_NE(BuiltinMeshes::cube()->id(), BuiltinMeshes::makeCube().id());
}

}  // namespace
}  // namespace sp
