#include "scene/LevelDressing.h"

#include <string>

#include "engine/render/GeneratedTextures.h"
#include "scene/SceneBuilder.h"

namespace sp {
namespace {

constexpr float kBackWallZ = 7.25f;  // the back wall's middle; it is 0.5 thick and 2.5 high
constexpr float kFacadeTop = 7.5f;

}  // namespace

CameraBounds restaurantCameraBounds() {
    CameraBounds bounds;
    bounds.minX = -31.5f;  // the outer faces of the left and right walls
    bounds.maxX = 31.5f;
    bounds.minZ = -12.5f;  // the outer face of the street's hedge
    bounds.maxZ = kBackWallZ + 0.25f;
    bounds.backdropHeight = kFacadeTop;
    return bounds;
}

void buildBackdrop(SceneBuilder& b, SceneObject& root) {
    const Material facade =
        SceneBuilder::textured("Facade", GeneratedTextures::wall(), {0.82f, 0.7f, 0.62f});
    const Material window = SceneBuilder::color("Window", {0.55f, 0.78f, 0.95f});
    const Material frame = SceneBuilder::color("WindowFrame", {0.97f, 0.95f, 0.9f});
    const Material cornice = SceneBuilder::color("Cornice", {0.62f, 0.36f, 0.3f});
    const float height = kFacadeTop - 2.5f;
    b.tiledCube("Facade", &root, facade, {0.f, 2.5f + 0.5f * height, kBackWallZ + 0.1f}, {63.f, height, 0.3f});
    b.cube("Cornice", &root, cornice, {0.f, kFacadeTop - 0.15f, kBackWallZ - 0.1f}, {63.4f, 0.3f, 0.5f});
    b.cube("Ledge", &root, cornice, {0.f, 2.6f, kBackWallZ - 0.1f}, {63.f, 0.2f, 0.4f});
    for (int i = 0; i < 13; ++i) {
        const float x = -28.8f + 4.8f * static_cast<float>(i);
        b.cube("WindowFrame", &root, frame, {x, 4.9f, kBackWallZ - 0.08f}, {2.4f, 2.f, 0.05f});
        b.cube("Window", &root, window, {x, 4.9f, kBackWallZ - 0.12f}, {2.f, 1.6f, 0.05f});
    }
}

}  // namespace sp
