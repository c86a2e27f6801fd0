#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace sp {

/// Shows a mesh with a material on its object. The mesh is shared (a built-in shape, usually)
/// until someone asks for the object's own copy with mesh(): from then on this object draws its
/// copy and may change it freely. A template copy of the object gets its own independent copy.
class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<const Mesh> mesh, Material material);
    MeshRenderer(const MeshRenderer& other);

    /// The material. Its texture is shared with every other material that shows it.
    Material material;

    /// Replaces the mesh by a shared one and forgets the object's own copy.
    void setSharedMesh(std::shared_ptr<const Mesh> mesh);
    const std::shared_ptr<const Mesh>& sharedMesh() const { return shared_; }

    /// The object's own copy of the mesh, made from the shared mesh on first access (with the
    /// shared mesh's name; rename it as wanted). Without any mesh it is an empty mesh.
    Mesh& mesh();
    bool hasOwnMesh() const { return own_ != nullptr; }

    /// What is drawn: the own copy when there is one, else the shared mesh (may be null).
    std::shared_ptr<const Mesh> drawnMesh() const;

private:
    std::shared_ptr<const Mesh> shared_;
    std::shared_ptr<Mesh> own_;
};

}  // namespace sp
