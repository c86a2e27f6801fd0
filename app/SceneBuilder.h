#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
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
    GameObject& node(const std::string& name, GameObject* parent, glm::vec3 local = glm::vec3(0.f),
                     float yawDegrees = 0.f);
    /// A visible shape: local position, scale and yaw, one material.
    GameObject& shape(const std::string& name, GameObject* parent, std::shared_ptr<const Mesh> mesh,
                      const Material& material, glm::vec3 local, glm::vec3 scale, float yawDegrees = 0.f);
    GameObject& cube(const std::string& name, GameObject* parent, const Material& m, glm::vec3 local, glm::vec3 scale,
                     float yaw = 0.f);
    /// A textured cube whose texture keeps its size when the cube is scaled.
    GameObject& tiledCube(const std::string& name, GameObject* parent, const Material& m, glm::vec3 local,
                          glm::vec3 scale, float yaw = 0.f);
    GameObject& cylinder(const std::string& name, GameObject* parent, const Material& m, glm::vec3 local,
                         glm::vec3 scale);
    GameObject& sphere(const std::string& name, GameObject* parent, const Material& m, glm::vec3 local,
                       glm::vec3 scale);
    /// A solid box collider on object (size in the object's local units).
    void solid(GameObject& object, glm::vec3 size = glm::vec3(1.f), glm::vec3 center = glm::vec3(0.f));
    BoxCollider& trigger(GameObject& object, glm::vec3 size, glm::vec3 center = glm::vec3(0.f));

    static Material color(const std::string& name, glm::vec3 rgb);
    static Material textured(const std::string& name, std::shared_ptr<Texture> texture, glm::vec3 tint = glm::vec3(1.f));

private:
    World& w_;
};

}  // namespace sp
