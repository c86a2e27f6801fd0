/*
 * Turns short calls into scene objects in the World held by the builder. The visible shapes all
 * funnel through shape(), which gets a placed object from node() and then adds scale and a
 * MeshRenderer. Colliders are separate: a shape has none until solid() or trigger() is called on
 * it. The material helpers are static and touch no world, so materials can be made first and
 * reused across many shapes.
 */
#include "scene/SceneBuilder.h"

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/MeshRenderer.h"
#include "restaurant/TextureManager.h"

namespace sp {

// Yaw is in degrees about the y axis; at exactly 0 the rotation is left as createObject set it.
SceneObject& SceneBuilder::node(const std::string& name, SceneObject* parent, glm::vec3 local, float yaw) {
    SceneObject& o = w_.createObject(name, parent);
    o.setLocalPosition(local);
    if (yaw != 0.f) o.setLocalEulerAngles({0.f, yaw, 0.f});
    return o;
}

SceneObject& SceneBuilder::shape(const std::string& name, SceneObject* parent, std::shared_ptr<const Mesh> mesh,
                                const Material& material, glm::vec3 local, glm::vec3 scale, float yaw) {
    SceneObject& o = node(name, parent, local, yaw);
    o.setLocalScale(scale);
    o.addComponent<MeshRenderer>(std::move(mesh), material);
    return o;
}

SceneObject& SceneBuilder::cube(const std::string& name, SceneObject* parent, const Material& m, glm::vec3 local,
                               glm::vec3 scale, float yaw) {
    return shape(name, parent, BuiltinMeshes::cube(), m, local, scale, yaw);
}

// TextureManager goes on last, when the cube already has its scale and MeshRenderer.
SceneObject& SceneBuilder::tiledCube(const std::string& name, SceneObject* parent, const Material& m, glm::vec3 local,
                                    glm::vec3 scale, float yaw) {
    SceneObject& o = cube(name, parent, m, local, scale, yaw);
    o.addComponent<TextureManager>();
    return o;
}

SceneObject& SceneBuilder::cylinder(const std::string& name, SceneObject* parent, const Material& m, glm::vec3 local,
                                   glm::vec3 scale) {
    return shape(name, parent, BuiltinMeshes::cylinder(), m, local, scale);
}

SceneObject& SceneBuilder::sphere(const std::string& name, SceneObject* parent, const Material& m, glm::vec3 local,
                                 glm::vec3 scale) {
    return shape(name, parent, BuiltinMeshes::sphere(), m, local, scale);
}

void SceneBuilder::solid(SceneObject& object, glm::vec3 size, glm::vec3 center) {
    auto& c = object.addComponent<BoxCollider>();
    c.size = size;
    c.center = center;
    c.isTrigger = false;
}

// Unlike solid(), hands back the collider so the caller can go on to tag it, as buildTable does
// with setContactKind.
BoxCollider& SceneBuilder::trigger(SceneObject& object, glm::vec3 size, glm::vec3 center) {
    auto& c = object.addComponent<BoxCollider>();
    c.size = size;
    c.center = center;
    c.isTrigger = true;
    return c;
}

Material SceneBuilder::color(const std::string& name, glm::vec3 rgb) {
    Material m;
    m.name = name;
    m.color = glm::vec4(rgb, 1.f);
    return m;
}

// The tint travels as the material's colour, with alpha 1.
Material SceneBuilder::textured(const std::string& name, std::shared_ptr<Texture> texture, glm::vec3 tint) {
    Material m = color(name, tint);
    m.texture = std::move(texture);
    return m;
}

}  // namespace sp
