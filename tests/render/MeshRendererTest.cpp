/*
 * Checks when a MeshRenderer draws a shared mesh and when it draws a copy of its own. The scenes
 * are built inside loadScene, and the tests then work through pointers taken there. Reading
 * drawnMesh leaves the shared mesh in use, while the first call of mesh() makes the copy that is
 * drawn from then on. Edits to that copy must reach neither the built-in cube nor a renderer
 * instantiated from a template.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/MeshRenderer.h"

namespace sp {
namespace {

TEST(MeshRenderer, OwnCopyIsMadeOnFirstAccessAndLeavesTheSharedMeshAlone) {
    World world;
    SceneObject* cube = nullptr;
    world.loadScene([&](World& w) {
        cube = &w.createObject("Cube");
        cube->addComponent<MeshRenderer>(BuiltinMeshes::cube(), Material{});
    });
    auto& r = *cube->getComponent<MeshRenderer>();
    EXPECT_FALSE(r.hasOwnMesh());
    EXPECT_EQ(r.drawnMesh(), BuiltinMeshes::cube());

    Mesh& own = r.mesh();
    EXPECT_TRUE(r.hasOwnMesh());
    EXPECT_EQ(&own, &r.mesh());  // the same copy on later accesses
    EXPECT_NE(own.id(), BuiltinMeshes::cube()->id());
    std::vector<glm::vec2> uv = own.uvs();
    uv[1] = {4, 0};
    own.setUvs(uv);
    own.setName("Cube Instance");
    EXPECT_EQ(r.drawnMesh()->name(), "Cube Instance");
    EXPECT_EQ(r.drawnMesh()->uvs()[1], glm::vec2(4, 0));
    EXPECT_EQ(BuiltinMeshes::cube()->uvs()[1], glm::vec2(1, 0));
    EXPECT_EQ(BuiltinMeshes::cube()->name(), "Cube");

    // Setting a shared mesh drops the own copy, so the edited coordinate (4, 0) gives way to the
    // cube's (1, 0).
    r.setSharedMesh(BuiltinMeshes::cube());
    EXPECT_FALSE(r.hasOwnMesh());
    EXPECT_EQ(r.drawnMesh()->uvs()[1], glm::vec2(1, 0));
}

TEST(MeshRenderer, WithoutAMeshTheCopyIsEmpty) {
    World world;
    SceneObject* o = nullptr;
    world.loadScene([&](World& w) {
        o = &w.createObject("Nothing");
        o->addComponent<MeshRenderer>();
    });
    auto& r = *o->getComponent<MeshRenderer>();
    EXPECT_EQ(r.drawnMesh(), nullptr);
    EXPECT_EQ(r.mesh().vertexCount(), 0u);
}

TEST(MeshRenderer, TemplateCopyGetsAnIndependentOwnMesh) {
    World world;
    SceneObject* tmpl = nullptr;
    world.loadScene([&](World& w) {
        tmpl = &w.createTemplate("Box");
        tmpl->addComponent<MeshRenderer>(BuiltinMeshes::cube(), Material{});
        // Calling mesh() here gives the template its own copy before instantiate runs, so there is
        // one to duplicate.
        tmpl->getComponent<MeshRenderer>()->mesh().setName("Template Copy");
    });
    SceneObject& copy = world.instantiate(*tmpl);
    auto& a = *tmpl->getComponent<MeshRenderer>();
    auto& b = *copy.getComponent<MeshRenderer>();
    ASSERT_TRUE(b.hasOwnMesh());
    EXPECT_NE(&a.mesh(), &b.mesh());
    b.mesh().setName("Changed");
    EXPECT_EQ(a.mesh().name(), "Template Copy");
}

}  // namespace
}  // namespace sp
