#include "engine/platform/gl3/GlStateWarmer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/BuiltinMeshes.h"

namespace sp {
namespace {

// A power-of-two picture of the size the game's own pictures have.
std::shared_ptr<Texture> picture(const char* name) {
    auto t = std::make_shared<Texture>(name, 128, 128, glm::u8vec4(255, 255, 255, 255));
    t->setWrapMode(WrapMode::Clamp);
    t->setSmooth(true);
    t->markChanged();
    return t;
}

}  // namespace

GlStateWarmer::GlStateWarmer() : picture_(picture("WarmPicture")) {}

RenderList GlStateWarmer::frame(glm::ivec2 viewport) const {
    RenderList l;
    l.camera.setViewport(viewport.x, viewport.y);
    l.camera.setPosition({0, 0, -6});
    l.camera.setPitchYaw(0, 0);
    // Meshes with clamped pictures are left out: llvmpipe built their variant again at the
    // game's first frame all the same, so warming it only added to the start.
    MeshInstance m;
    m.mesh = BuiltinMeshes::cube();
    m.world = glm::scale(glm::mat4(1.0f), glm::vec3(0.2f));
    l.meshes.push_back(m);
    l.shadows.push_back(BlobShadow{{0, -1, 0}, 0.3f, 0.4f});
    Billboard board;
    board.position = {0, 1, 0};
    board.size = {0.3f, 0.3f};
    board.texture = picture_;
    l.billboards.push_back(board);
    l.addUi(UiPanel{{4, 4, 16, 16}, {1, 1, 1, 1}, 4});
    l.addUi(UiImage{{24, 4, 16, 16}, picture_, {1, 1, 1, 1}});
    return l;
}

}  // namespace sp
