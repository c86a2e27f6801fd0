#include "restaurant/TextureManager.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/core/Log.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

namespace sp {
namespace {

// Scales closer than 0.00001 per unit of distance count as equal.
bool sameScale(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

}  // namespace

// The applied scale is per run and per object: a copy retiles for its own scale.
TextureManager::TextureManager(const TextureManager& other) : Component(other) {}

void TextureManager::onUpdate() {
    if (!world().visualsWanted()) {
        restUntilSeen();
        return;
    }
    Calculate();
}

void TextureManager::Calculate() {
    const glm::vec3 scale = object().localScale();
    if (sameScale(_currentScale, scale)) return;
    if (CheckForDefaultSize()) return;
    _currentScale = scale;

    MeshRenderer* renderer = getComponent<MeshRenderer>();
    if (!renderer) {
        Log::error("TextureManager on " + object().name() + ": no MeshRenderer to tile");
        return;
    }
    // Check before taking the object's own copy, so an unsupported mesh is left entirely alone.
    const auto drawn = renderer->drawnMesh();
    const std::size_t count = drawn ? drawn->uvs().size() : 0;
    if (count < kCubeVertices) {
        Log::error("TextureManager on " + object().name() + ": mesh has " + std::to_string(count) +
                   " texture coordinates, " + std::to_string(kCubeVertices) + " needed; left unchanged");
        return;
    }

    Mesh* mesh = GetMesh();
    std::vector<glm::vec2> uvs = mesh->uvs();
    mesh->setUvs(std::move(SetupUvMap(uvs)));
    mesh->setName("Cube Instance");

    // The wrap mode belongs to the texture: every material showing it repeats from now on.
    if (const auto& texture = renderer->material.mainTexture()) {
        if (texture->wrapMode() != WrapMode::Repeat) texture->setWrapMode(WrapMode::Repeat);
    }
}

bool TextureManager::CheckForDefaultSize() {
    if (!sameScale(_currentScale, glm::vec3(1.f))) return false;
    // The renderer keeps its material and drops the object's own copy: it shows the shared
    // built-in cube with its plain 0-to-1 coordinates. (The renderer is reset rather than replaced:
    // a renderer added during a frame is only shown from the next frame on, and this runs every
    // frame while the scale differs, so a replaced one would never be shown.)
    if (MeshRenderer* renderer = getComponent<MeshRenderer>()) renderer->setSharedMesh(BuiltinMeshes::cube());
    return true;
}

Mesh* TextureManager::GetMesh() {
    MeshRenderer* renderer = getComponent<MeshRenderer>();
    return renderer ? &renderer->mesh() : nullptr;
}

std::vector<glm::vec2>& TextureManager::SetupUvMap(std::vector<glm::vec2>& uvs) {
    if (uvs.size() < kCubeVertices) {
        Log::error("TextureManager: " + std::to_string(uvs.size()) + " texture coordinates, " +
                   std::to_string(kCubeVertices) + " needed; left unchanged");
        return uvs;
    }
    const float sx = _currentScale.x;
    const float sy = _currentScale.y;
    const float sz = _currentScale.z;
    const glm::vec2 table[kCubeVertices] = {
        {0, 0},   {sx, 0},  {0, sy},  {sx, sy},  // front: width by height
        {sx, 0},  {0, 0},   {sx, 0},  {0, 0},    // top (front edge), back (bottom edge)
        {sx, sz}, {0, sz},  {sx, sy}, {0, sy},   // top (back edge), back (top edge)
        {sx, sz}, {sx, 0},  {0, 0},   {0, sz},   // bottom: width by depth
        {0, 0},   {0, sy},  {sz, sy}, {sz, 0},   // left: depth by height
        {0, 0},   {0, sy},  {sz, sy}, {sz, 0},   // right: depth by height
    };
    for (std::size_t i = 0; i < kCubeVertices; ++i) uvs[i] = table[i];
    return uvs;
}

}  // namespace sp
