/*
 * Recolours a customer's meshes on creation: one colour is drawn from each of four palettes, then
 * applied by material name to the renderers under the object.
 */
#include "scene/CustomerOutfit.h"

#include <string>

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace sp {
namespace {

const glm::vec3 kShirts[] = {{0.95f, 0.45f, 0.55f}, {0.4f, 0.75f, 0.5f}, {0.98f, 0.75f, 0.3f}, {0.6f, 0.5f, 0.9f},
                             {0.35f, 0.7f, 0.85f}, {0.9f, 0.55f, 0.3f}, {0.95f, 0.95f, 0.5f}};
const glm::vec3 kPants[] = {{0.3f, 0.35f, 0.5f}, {0.45f, 0.35f, 0.3f}, {0.25f, 0.25f, 0.28f}, {0.55f, 0.5f, 0.4f}};
const glm::vec3 kHair[] = {{0.35f, 0.22f, 0.12f}, {0.1f, 0.08f, 0.06f}, {0.85f, 0.7f, 0.35f}, {0.6f, 0.3f, 0.15f}};
const glm::vec3 kSkin[] = {{0.98f, 0.8f, 0.66f}, {0.85f, 0.62f, 0.45f}, {0.6f, 0.42f, 0.3f}};

template <size_t N>
const glm::vec3& pick(Random& r, const glm::vec3 (&list)[N]) {
    // The list's length is passed as the upper bound, so range must exclude it: with four trouser
    // colours the index has to stay within 0 to 3.
    return list[static_cast<size_t>(r.range(0, static_cast<int>(N)))];
}

}  // namespace

void CustomerOutfit::onCreated() {
    Random& r = world().random();
    // The draws run left to right on the world's shared random source, so reordering or adding one
    // changes what the same seed gives.
    const glm::vec3 shirt = pick(r, kShirts), pants = pick(r, kPants), hair = pick(r, kHair), skin = pick(r, kSkin);
    for (MeshRenderer* m : object().getComponentsInChildren<MeshRenderer>(true)) {
        // These names match the materials made by buildCharacter; others, such as Apron or Eye,
        // keep their colour.
        const std::string& part = m->material.name;
        if (part == "Shirt") m->material.color = glm::vec4(shirt, 1.f);
        else if (part == "Pants") m->material.color = glm::vec4(pants, 1.f);
        else if (part == "Hair") m->material.color = glm::vec4(hair, 1.f);
        else if (part == "Skin") m->material.color = glm::vec4(skin, 1.f);
    }
}

}  // namespace sp
