/*
 * Clones a mesh only when mesh() is first called; from then on the clone is drawn until
 * setSharedMesh drops it.
 */
#include "engine/render/MeshRenderer.h"

namespace sp {

MeshRenderer::MeshRenderer(std::shared_ptr<const Mesh> mesh, Material m)
    : material(std::move(m)), shared_(std::move(mesh)) {}

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other),
      material(other.material),
      shared_(other.shared_),
      own_(other.own_ ? std::make_shared<Mesh>(*other.own_) : nullptr) {}

void MeshRenderer::setSharedMesh(std::shared_ptr<const Mesh> mesh) {
    shared_ = std::move(mesh);
    // References obtained earlier from mesh() must not be used after this.
    own_.reset();
}

Mesh& MeshRenderer::mesh() {
    if (!own_) own_ = shared_ ? std::make_shared<Mesh>(*shared_) : std::make_shared<Mesh>();
    return *own_;
}

std::shared_ptr<const Mesh> MeshRenderer::drawnMesh() const {
    if (own_) return own_;
    return shared_;
}

}  // namespace sp
