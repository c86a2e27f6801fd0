/*
 * Pins down the identity rules of Mesh: what happens to id, revision and data on copy, assignment,
 * move and append. A copy gets a new id, an assigned mesh keeps its id but raises its revision,
 * and a move carries the id along.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/BuiltinMeshes.h"

namespace sp {
namespace {

TEST(Mesh, CopyIsIndependentWithItsOwnId) {
    const auto shared = BuiltinMeshes::cube();
    Mesh copy = *shared;
    EXPECT_NE(copy.id(), shared->id());
    EXPECT_EQ(copy.positions(), shared->positions());
    EXPECT_EQ(copy.uvs(), shared->uvs());

    std::vector<glm::vec2> uv = copy.uvs();
    uv[1] = {4, 0};
    const auto before = copy.revision();
    copy.setUvs(uv);
    copy.setName("Cube Instance");
    EXPECT_GT(copy.revision(), before);
    EXPECT_EQ(copy.uvs()[1], glm::vec2(4, 0));
    EXPECT_EQ(shared->uvs()[1], glm::vec2(1, 0));
    EXPECT_EQ(shared->name(), "Cube");
    EXPECT_EQ(copy.name(), "Cube Instance");
}

TEST(Mesh, CopyAssignmentKeepsIdAndBumpsRevision) {
    Mesh a = BuiltinMeshes::makeQuad();
    const auto id = a.id();
    const auto rev = a.revision();
    a = *BuiltinMeshes::cube();
    EXPECT_EQ(a.id(), id);
    // The id stays the same here, so only the higher revision shows that the contents were
    // replaced.
    EXPECT_GT(a.revision(), rev);
    EXPECT_EQ(a.vertexCount(), 24u);
}

TEST(Mesh, MoveKeepsIdAndLeavesSourceEmptyWithNewId) {
    Mesh a = BuiltinMeshes::makeCube();
    const auto id = a.id();
    Mesh b = std::move(a);
    EXPECT_EQ(b.id(), id);
    EXPECT_EQ(b.vertexCount(), 24u);
    EXPECT_NE(a.id(), id);  // NOLINT(bugprone-use-after-move): checking the documented state
    EXPECT_EQ(a.vertexCount(), 0u);
}

TEST(Mesh, AppendTransformsAndOffsetsIndices) {
    Mesh m("Two");
    m.append(BuiltinMeshes::makeQuad(), glm::mat4(1.0f));
    m.append(BuiltinMeshes::makeQuad(), glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0)));
    ASSERT_EQ(m.vertexCount(), 8u);
    EXPECT_EQ(m.triangleCount(), 4u);
    // A quad has 4 vertices, so position 4 is the second quad's first one, raised from 0 to 2 by
    // the translation.
    EXPECT_FLOAT_EQ(m.positions()[4].y, 2.0f);
    // Two triangles use 6 indices, so index 6 opens the second quad and must be shifted past the
    // first quad's 4 vertices.
    EXPECT_EQ(m.indices()[6], m.indices()[0] + 4);
}

}  // namespace
}  // namespace sp
