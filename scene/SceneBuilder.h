#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace sp {

class BoxCollider;
class World;

/// Small helpers for writing scene data: shaped, coloured objects and colliders.
class SceneBuilder {
public:
    explicit SceneBuilder(World& world) : w_(world) {}

    World& world() { return w_; }
    /// An empty object (an anchor or a group).
    SceneObject& node(const std::string& name, SceneObject* parent, glm::vec3 local = glm::vec3(0.f),
                     float yawDegrees = 0.f);
    /// A visible shape: local position, scale and yaw, one material.
    SceneObject& shape(const std::string& name, SceneObject* parent, std::shared_ptr<const Mesh> mesh,
                      const Material& material, glm::vec3 local, glm::vec3 scale, float yawDegrees = 0.f);
    SceneObject& cube(const std::string& name, SceneObject* parent, const Material& m, glm::vec3 local, glm::vec3 scale,
                     float yaw = 0.f);
    /// A textured cube whose texture keeps its size when the cube is scaled.
    SceneObject& tiledCube(const std::string& name, SceneObject* parent, const Material& m, glm::vec3 local,
                          glm::vec3 scale, float yaw = 0.f);
    SceneObject& cylinder(const std::string& name, SceneObject* parent, const Material& m, glm::vec3 local,
                         glm::vec3 scale);
    SceneObject& sphere(const std::string& name, SceneObject* parent, const Material& m, glm::vec3 local,
                       glm::vec3 scale);
    /// A solid box collider on object (size in the object's local units).
    void solid(SceneObject& object, glm::vec3 size = glm::vec3(1.f), glm::vec3 center = glm::vec3(0.f));
    BoxCollider& trigger(SceneObject& object, glm::vec3 size, glm::vec3 center = glm::vec3(0.f));

    static Material color(const std::string& name, glm::vec3 rgb);
    static Material textured(const std::string& name, std::shared_ptr<Texture> texture, glm::vec3 tint = glm::vec3(1.f));

private:
    World& w_;
};

}  // namespace sp
