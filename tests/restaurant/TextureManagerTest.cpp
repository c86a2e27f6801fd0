#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderExtractor.h"
#include "engine/render/Texture.h"
#include "restaurant/TextureManager.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

using Uvs = std::vector<glm::vec2>;

class TextureManagerTest : public ::testing::Test {
protected:
    /// A cube object with a renderer (textured, clamp mode) and the tiling component.
    void load(glm::vec3 scale, std::shared_ptr<const Mesh> mesh = BuiltinMeshes::cube()) {
        tw.load([&](World& w) {
            SceneObject& o = w.createObject("Crate");
            o.setLocalScale(scale);
            Material m;
            m.name = "Wood";
            m.texture = texture;
            o.addComponent<MeshRenderer>(mesh, m);
            o.addComponent<TextureManager>();
            crate = o.ref();
        });
    }
    SceneObject& object() { return *crate; }
    MeshRenderer& renderer() { return *crate->getComponent<MeshRenderer>(); }
    TextureManager& tiler() { return *crate->getComponent<TextureManager>(); }
    const Uvs& drawnUvs() { return renderer().drawnMesh()->uvs(); }

    test::TestWorld tw;
    std::shared_ptr<Texture> texture = std::make_shared<Texture>("wood", 4, 4);
    Ref<SceneObject> crate;
};

void expectUvs(const Uvs& uvs, std::size_t first, const Uvs& want) {
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_FLOAT_EQ(uvs[first + i].x, want[i].x) << "vertex " << first + i;
        EXPECT_FLOAT_EQ(uvs[first + i].y, want[i].y) << "vertex " << first + i;
    }
}

TEST_F(TextureManagerTest, ScaleFourOneTwoTilesTheFacesAsTheTableGives) {
    load({4.f, 1.f, 2.f});
    tw.step();
    ASSERT_TRUE(renderer().hasOwnMesh());
    const Uvs& uvs = drawnUvs();
    ASSERT_EQ(uvs.size(), 24u);
    expectUvs(uvs, 0, {{0, 0}, {4, 0}, {0, 1}, {4, 1}});
    expectUvs(uvs, 16, {{0, 0}, {0, 1}, {2, 1}, {2, 0}});
    expectUvs(uvs, 12, {{4, 2}, {4, 0}, {0, 0}, {0, 2}});
    EXPECT_EQ(renderer().drawnMesh()->name(), "Cube Instance");
    EXPECT_EQ(tiler()._currentScale, glm::vec3(4.f, 1.f, 2.f));
    // The shared built-in cube keeps its plain coordinates.
    EXPECT_EQ(BuiltinMeshes::cube()->uvs(), BuiltinMeshes::makeCube().uvs());
    EXPECT_EQ(BuiltinMeshes::cube()->name(), "Cube");
}

// On the real cube, every face must repeat the texture once per unit of world distance along two
// edges of the face, without mirroring seen from outside: u and v each follow one axis in the
// face's plane, u to the viewer's right and v up. With the engine's camera axes (right +x, up +y,
// forward +z, so right x up = forward), a viewer outside a face looks along -normal: u x v must
// equal -normal.
TEST_F(TextureManagerTest, EveryFaceOfTheBuiltInCubeRepeatsOncePerWorldUnitUnmirrored) {
    const glm::vec3 scales[] = {{4.f, 1.f, 2.f}, {1.5f, 3.f, 0.5f}, {2.f, 2.f, 2.f}, {7.f, 0.25f, 1.f}};
    const glm::vec3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const Mesh cube = BuiltinMeshes::makeCube();
    for (const glm::vec3& scale : scales) {
        SCOPED_TRACE(testing::Message() << "scale " << scale.x << "," << scale.y << "," << scale.z);
        TextureManager t;
        t._currentScale = scale;
        Uvs uvs = cube.uvs();
        t.SetupUvMap(uvs);

        std::map<std::tuple<float, float, float>, std::vector<std::size_t>> faces;
        for (std::size_t i = 0; i < cube.vertexCount(); ++i) {
            const glm::vec3 n = cube.normals()[i];
            faces[{n.x, n.y, n.z}].push_back(i);
        }
        ASSERT_EQ(faces.size(), 6u);
        for (const auto& [key, verts] : faces) {
            const glm::vec3 normal(std::get<0>(key), std::get<1>(key), std::get<2>(key));
            SCOPED_TRACE(testing::Message() << "face " << normal.x << "," << normal.y << "," << normal.z);
            ASSERT_EQ(verts.size(), 4u);
            // The axis g with coord_i - coord_j == dot(g, world_i - world_j) for every vertex pair.
            auto axisFor = [&](int component) -> std::optional<glm::vec3> {
                for (const glm::vec3& g : axes) {
                    bool fits = true;
                    for (std::size_t a : verts)
                        for (std::size_t b : verts) {
                            const float du = uvs[a][component] - uvs[b][component];
                            const float dw = glm::dot(g, (cube.positions()[a] - cube.positions()[b]) * scale);
                            if (std::abs(du - dw) > 1e-5f) fits = false;
                        }
                    if (fits) return g;
                }
                return std::nullopt;
            };
            const auto gu = axisFor(0);
            const auto gv = axisFor(1);
            ASSERT_TRUE(gu && gv);
            EXPECT_EQ(glm::dot(*gu, normal), 0.f);
            EXPECT_EQ(glm::dot(*gv, normal), 0.f);
            EXPECT_EQ(glm::cross(*gu, *gv), -normal);
        }
    }
}

TEST_F(TextureManagerTest, AChangedScaleIsRetiledInTheSameFrameAndAnUnchangedOneIsLeftAlone) {
    load({4.f, 1.f, 2.f});
    tw.step();
    const std::uint64_t revision = renderer().drawnMesh()->revision();
    tw.step(10);
    EXPECT_EQ(renderer().drawnMesh()->revision(), revision);

    object().setLocalScale({5.f, 1.f, 2.f});
    tw.step();
    expectUvs(drawnUvs(), 0, {{0, 0}, {5, 0}, {0, 1}, {5, 1}});
    expectUvs(drawnUvs(), 12, {{5, 2}, {5, 0}, {0, 0}, {0, 2}});
    expectUvs(drawnUvs(), 16, {{0, 0}, {0, 1}, {2, 1}, {2, 0}});
    EXPECT_EQ(tiler()._currentScale, glm::vec3(5.f, 1.f, 2.f));

    // A change below the tolerance (squared distance under 1e-10) is no change.
    const std::uint64_t after = renderer().drawnMesh()->revision();
    object().setLocalScale({5.f + 5e-6f, 1.f, 2.f});
    tw.step();
    EXPECT_EQ(renderer().drawnMesh()->revision(), after);
}

TEST_F(TextureManagerTest, ACubeStayingAtUnitScaleIsTiledOnceWithPlainCoordinates) {
    load({1.f, 1.f, 1.f});
    tw.step();
    ASSERT_TRUE(renderer().hasOwnMesh());
    EXPECT_EQ(drawnUvs(), BuiltinMeshes::cube()->uvs());
    EXPECT_EQ(renderer().drawnMesh()->name(), "Cube Instance");
    const auto own = renderer().drawnMesh();
    const std::uint64_t revision = own->revision();
    tw.step(20);
    EXPECT_EQ(renderer().drawnMesh(), own);
    EXPECT_EQ(own->revision(), revision);
}

TEST_F(TextureManagerTest, AfterUnitScaleADifferentScaleShowsThePlainCubeEveryFrame) {
    load({1.f, 1.f, 1.f});
    tw.step();
    object().setLocalScale({2.f, 1.f, 1.f});
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        // Something took an own copy in between (as the tiling would): the next frame drops it again.
        renderer().mesh().setName("scratch");
        tw.step();
        EXPECT_FALSE(renderer().hasOwnMesh());
        EXPECT_EQ(renderer().drawnMesh(), BuiltinMeshes::cube());
        EXPECT_EQ(tiler()._currentScale, glm::vec3(1.f));
        // What the frame draws: the plain shared cube, with the object's material.
        RenderList drawn;
        RenderExtractor().extract(tw.world(), {640, 480}, drawn);
        ASSERT_EQ(drawn.meshes.size(), 1u);
        EXPECT_EQ(drawn.meshes[0].mesh, BuiltinMeshes::cube());
        EXPECT_EQ(drawn.meshes[0].material.name, "Wood");
        EXPECT_EQ(drawn.meshes[0].material.texture, texture);
    }

    // Back at (1, 1, 1): nothing more happens.
    object().setLocalScale({1.f, 1.f, 1.f});
    tw.step();
    renderer().mesh().setName("kept");
    tw.step(3);
    ASSERT_TRUE(renderer().hasOwnMesh());
    EXPECT_EQ(renderer().drawnMesh()->name(), "kept");
}

TEST_F(TextureManagerTest, AClampTextureIsSwitchedToRepeatAtTheFirstRetiling) {
    ASSERT_EQ(texture->wrapMode(), WrapMode::Clamp);
    load({3.f, 1.f, 1.f});
    EXPECT_EQ(texture->wrapMode(), WrapMode::Clamp);
    tw.step();
    EXPECT_EQ(texture->wrapMode(), WrapMode::Repeat);
    EXPECT_EQ(renderer().material.mainTexture()->wrapMode(), WrapMode::Repeat);
}

TEST_F(TextureManagerTest, AMeshWithFewerThanTwentyFourCoordinatesIsLeftUnchangedWithAnErrorLine) {
    const auto quad = BuiltinMeshes::quad();
    ASSERT_LT(quad->uvs().size(), 24u);
    load({4.f, 1.f, 2.f}, quad);
    tw.step(5);
    EXPECT_FALSE(renderer().hasOwnMesh());
    EXPECT_EQ(renderer().drawnMesh(), quad);
    EXPECT_EQ(quad->uvs(), BuiltinMeshes::makeQuad().uvs());
    EXPECT_EQ(texture->wrapMode(), WrapMode::Clamp);
    EXPECT_EQ(tw.log().errorCount(), 1);  // once per scale change, not every frame

    // SetupUvMap itself leaves a short array alone too.
    TextureManager t;
    t._currentScale = {4.f, 1.f, 2.f};
    Uvs shortUvs(23, glm::vec2(0.5f));
    EXPECT_EQ(&t.SetupUvMap(shortUvs), &shortUvs);
    EXPECT_EQ(shortUvs, Uvs(23, glm::vec2(0.5f)));
    EXPECT_EQ(tw.log().errorCount(), 2);
}

TEST_F(TextureManagerTest, ZeroScaleNeverTiles) {
    load({0.f, 0.f, 0.f});
    tw.step(3);
    EXPECT_FALSE(renderer().hasOwnMesh());
    EXPECT_EQ(texture->wrapMode(), WrapMode::Clamp);
}

}  // namespace
}  // namespace sp
