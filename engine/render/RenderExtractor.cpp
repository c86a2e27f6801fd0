/*
 * Turns a World into one frame's RenderList. extract() empties the list and sets the camera first,
 * because UiExtractor uses it to keep world labels on the screen. The components and contributors
 * then append their items. Arranging comes last, so that the contributors' meshes, billboards and
 * texts are sorted and placed with the rest.
 */
#include "engine/render/RenderExtractor.h"

#include <algorithm>

#include "engine/anim/ParticleEffect.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/MainCamera.h"
#include "engine/render/SceneLight.h"
#include "engine/render/ShadowBlob.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/UiExtractor.h"

namespace sp {

void RenderExtractor::extract(World& world, glm::ivec2 viewport, RenderList& out) {
    out.clearItems();
    if (MainCamera* cam = MainCamera::findMain(world)) {
        cam->setViewport(viewport);
        out.camera = cam->camera();
        out.clearColor = cam->clearColor;
    } else {
        // The list keeps the camera it already holds; only its viewport follows the screen.
        out.camera.setViewport(viewport.x, viewport.y);
    }
    if (SceneLight* light = world.findFirst<SceneLight>()) out.light = light->light();

    for (MeshRenderer* r : world.findAll<MeshRenderer>()) {
        auto mesh = r->drawnMesh();
        if (!mesh) continue;
        out.meshes.push_back(MeshInstance{std::move(mesh), r->object().localToWorld(), r->material});
    }
    for (SpriteRenderer* s : world.findAll<SpriteRenderer>()) {
        if (!s->picture) continue;
        // A mirrored object has a negative scale; abs keeps the size positive, so width 1.5 at
        // scale -2 gives 3.
        const glm::vec3 scale = s->object().lossyScale();
        out.billboards.push_back(
            Billboard{s->object().position(), s->size * glm::abs(glm::vec2(scale.x, scale.y)), s->picture, s->color});
    }
    for (ShadowBlob* b : world.findAll<ShadowBlob>()) {
        // Only x and z follow the object, so the shadow stays on the floor when the object rises.
        const glm::vec3 p = b->object().position();
        out.shadows.push_back(BlobShadow{{p.x, b->floorY, p.z}, b->radius, b->opacity});
    }
    UiExtractor::addWorldItems(world, out);
    for (ParticleEffect* fx : world.findAll<ParticleEffect>()) fx->simulate(out.particles);
    UiExtractor::addScreenItems(world, noticeSource_ ? noticeSource_() : std::string(), out);
    // A contributor must not add or remove contributors while it runs: that would change the
    // vector being walked.
    for (const auto& [id, fn] : contributors_) fn(world, out);
    arranger_.arrange(out);
}

// Returns the id that removeContributor() takes; ids count up from 1 and are not reused after a
// removal.
int RenderExtractor::addContributor(Contributor fn) {
    contributors_.emplace_back(nextId_, std::move(fn));
    return nextId_++;
}

// An unknown id removes nothing, and the others keep their order.
void RenderExtractor::removeContributor(int id) {
    std::erase_if(contributors_, [id](const auto& c) { return c.first == id; });
}

}  // namespace sp
