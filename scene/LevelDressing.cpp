#include "scene/LevelDressing.h"

#include <string>

#include "engine/physics/SphereCollider.h"
#include "engine/render/GeneratedTextures.h"
#include "restaurant/ContactKinds.h"
#include "scene/SceneBuilder.h"

namespace sp {
namespace {

constexpr float kBackWallZ = 7.25f;  // the back wall's middle; it is 0.5 thick and 2.5 high
constexpr float kFacadeTop = 7.5f;
constexpr float kStreetEdgeZ = -7.45f;  // just outside the floors' front edge, under the awning
constexpr int kStreetEdgeBalls = 62;    // a metre apart: a gap of 0.1 m, far narrower than the cook

}  // namespace

CameraBounds restaurantCameraBounds() {
    CameraBounds bounds;
    bounds.minX = -31.5f;  // the outer faces of the left and right walls
    bounds.maxX = 31.5f;
    bounds.minZ = -8.6f;  // the near side of the street: the cook stops at its edge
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

void buildStreetEdge(SceneBuilder& b, SceneObject& root) {
    SceneObject& edge = b.node("StreetEdge", &root, {0.f, 0.f, kStreetEdgeZ});
    for (int i = 0; i <= kStreetEdgeBalls; ++i) {
        const float x = -31.f + 62.f * static_cast<float>(i) / static_cast<float>(kStreetEdgeBalls);
        SceneObject& ball = b.node("EdgeBall", &edge, {x, 0.45f, 0.f});
        auto& sphere = ball.addComponent<SphereCollider>();
        sphere.radius = 0.45f;
        setContactKind(sphere, ContactKind::Default);  // meets the cook, no guest or waiter
    }
}

}  // namespace sp
