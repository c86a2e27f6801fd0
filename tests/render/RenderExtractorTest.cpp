/*
 * Builds one small scene and checks what RenderExtractor turns it into. The fixture loads the
 * scene before each test, and extract then fills the RenderList from the world and the viewport
 * size. The tests compare the list with world-space values worked out by hand, and one of them
 * also checks that extraction hands the viewport to the main camera. Contributors registered on
 * the extractor add their parts during the same call.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/GeneratedTextures.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderExtractor.h"
#include "engine/render/MainCamera.h"
#include "engine/render/SceneLight.h"
#include "engine/render/ShadowBlob.h"
#include "engine/render/SpriteRenderer.h"

namespace sp {
namespace {

// Googletest makes a new fixture object for each test, so the world, the extractor with its
// contributors and the list are not shared between tests.
class RenderExtractorTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.loadScene([&](World& w) {
            SceneObject& cam = w.createObject("Main Camera");
            cam.setPosition({0, 10, -8});
            cam.lookAlong(glm::vec3(0, -10, 8));
            cam.addComponent<MainCamera>().fieldOfViewY = 45.0f;

            SceneObject& sun = w.createObject("Sun");
            sun.lookAlong(glm::vec3(0.2f, -1.0f, 0.3f));
            sun.addComponent<SceneLight>().intensity = 0.9f;

            cube = &w.createObject("Cube");
            cube->setPosition({1, 0.5f, 2});
            // The uneven scale lets the tests tell the axes apart, both in the cube's matrix and
            // in the size of its child sprite.
            cube->setLocalScale({4, 1, 2});
            Material m;
            m.texture = GeneratedTextures::floorTiles();
            cube->addComponent<MeshRenderer>(BuiltinMeshes::cube(), m);

            hidden = &w.createObject("Hidden");
            hidden->addComponent<MeshRenderer>(BuiltinMeshes::sphere(), Material{});
            // An inactive object must be left out, which is why the first test expects one mesh
            // and the second, after activating it, two.
            hidden->setActive(false);

            SceneObject& bubble = w.createObject("Bubble", cube);
            bubble.setLocalPosition({0, 2, 0});
            auto& s = bubble.addComponent<SpriteRenderer>();
            s.picture = GeneratedTextures::white();
            s.size = {1.5f, 1.0f};

            SceneObject& person = w.createObject("Person");
            // The height of 0.9 is there to show that the shadow does not take its y from the
            // object: it is expected at y 0.
            person.setPosition({-2, 0.9f, 3});
            auto& shadow = person.addComponent<ShadowBlob>();
            shadow.radius = 0.6f;
        });
    }

    World world;
    SceneObject* cube = nullptr;
    SceneObject* hidden = nullptr;
    RenderExtractor extractor;
    RenderList list;
};

TEST_F(RenderExtractorTest, CollectsActiveRenderersCameraAndLight) {
    extractor.extract(world, {540, 960}, list);
    ASSERT_EQ(list.meshes.size(), 1u);
    EXPECT_EQ(list.meshes[0].mesh, BuiltinMeshes::cube());
    // Column 3 of a glm matrix holds the translation, and the length of column 0 is the scale
    // along x, here 4.
    EXPECT_EQ(glm::vec3(list.meshes[0].world[3]), glm::vec3(1, 0.5f, 2));
    EXPECT_FLOAT_EQ(glm::length(glm::vec3(list.meshes[0].world[0])), 4.0f);
    EXPECT_NE(list.meshes[0].material.texture, nullptr);

    EXPECT_EQ(list.camera.position(), glm::vec3(0, 10, -8));
    EXPECT_FLOAT_EQ(list.camera.fieldOfViewY(), 45.0f);
    EXPECT_EQ(list.camera.viewport(), glm::ivec2(540, 960));
    EXPECT_NEAR(glm::dot(list.camera.forward(), glm::normalize(glm::vec3(0, -10, 8))), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(list.light.intensity, 0.9f);
    EXPECT_NEAR(glm::dot(list.light.direction, glm::normalize(glm::vec3(0.2f, -1.0f, 0.3f))), 1.0f, 1e-5f);

    ASSERT_EQ(list.billboards.size(), 1u);
    // The local offset (0, 2, 0) passes through the cube's scale and position: y is 0.5 + 2 * 1 =
    // 2.5, while x and z stay those of the cube.
    EXPECT_EQ(list.billboards[0].position, glm::vec3(1, 2.5f, 2));
    EXPECT_EQ(list.billboards[0].size, glm::vec2(6.0f, 1.0f));  // scaled by the parent's 4 x 1
    ASSERT_EQ(list.shadows.size(), 1u);
    EXPECT_EQ(list.shadows[0].position, glm::vec3(-2, 0, 3));
    EXPECT_FLOAT_EQ(list.shadows[0].radius, 0.6f);
}

TEST_F(RenderExtractorTest, OwnMeshCopyIsWhatGetsDrawnAndMainCameraConverts) {
    auto* r = cube->getComponent<MeshRenderer>();
    // Asking for mesh() makes the own copy, and its new name marks it in the extracted list.
    r->mesh().setName("Cube Instance");
    hidden->setActive(true);
    extractor.extract(world, {540, 960}, list);
    ASSERT_EQ(list.meshes.size(), 2u);
    // The list is in draw order: find the cube by its place.
    const auto drawnCube = std::find_if(list.meshes.begin(), list.meshes.end(), [](const MeshInstance& m) {
        return glm::vec3(m.world[3]) == glm::vec3(1, 0.5f, 2);
    });
    // Checked before the iterator is used, because end() must not be dereferenced.
    ASSERT_NE(drawnCube, list.meshes.end());
    EXPECT_EQ(drawnCube->mesh->name(), "Cube Instance");

    // The main camera learned the viewport: a point straight ahead lands in the middle.
    MainCamera* cam = MainCamera::findMain(world);
    ASSERT_NE(cam, nullptr);
    // A point 5 units along the view direction lies on the camera's axis, so it must land at half
    // the viewport: 540 / 2 = 270 and 960 / 2 = 480.
    const glm::vec3 s = cam->worldToScreen(glm::vec3(0, 10, -8) + glm::normalize(glm::vec3(0, -10, 8)) * 5.0f);
    EXPECT_NEAR(s.x, 270.0f, 1e-2f);
    EXPECT_NEAR(s.y, 480.0f, 1e-2f);
}

TEST_F(RenderExtractorTest, ContributorsAddTheirPartsInOrderAndCanBeRemoved) {
    std::vector<int> calls;
    // The returned id is what removeContributor needs later.
    const int a = extractor.addContributor([&](World&, RenderList& l) {
        calls.push_back(1);
        l.addUi(UiPanel{{0, 0, 10, 10}, glm::vec4(1), 0});
    });
    extractor.addContributor([&](World&, RenderList&) { calls.push_back(2); });
    extractor.extract(world, {100, 100}, list);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(list.ui.size(), 1u);
    extractor.removeContributor(a);
    extractor.extract(world, {100, 100}, list);
    // The second extraction adds just one more 2, since the contributor that pushed 1 is gone.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
    EXPECT_TRUE(list.ui.empty());  // each extraction starts from empty lists
}

}  // namespace
}  // namespace sp
