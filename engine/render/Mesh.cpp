/*
 * Manages mesh data together with the id and revision that tell a cache what it holds. Copy
 * construction takes a new id, copy assignment keeps the target's id and raises its revision, and
 * a move carries the source's id along. The setters replace one array whole and do not compare its
 * length with the others.
 */
#include "engine/render/Mesh.h"

#include <atomic>

namespace sp {

std::uint64_t Mesh::nextId() {
    // Atomic, so meshes created on different threads still get distinct ids; 0 is not handed out
    // at the start.
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1);
}

Mesh::Mesh() : id_(nextId()) {}

Mesh::Mesh(std::string name) : name_(std::move(name)), id_(nextId()) {}

Mesh::Mesh(const Mesh& other)
    : name_(other.name_),
      positions_(other.positions_),
      normals_(other.normals_),
      uvs_(other.uvs_),
      indices_(other.indices_),
      id_(nextId()) {}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this != &other) {
        name_ = other.name_;
        positions_ = other.positions_;
        normals_ = other.normals_;
        uvs_ = other.uvs_;
        indices_ = other.indices_;
        ++revision_;
    }
    return *this;
}

Mesh::Mesh(Mesh&& other) noexcept
    : name_(std::move(other.name_)),
      positions_(std::move(other.positions_)),
      normals_(std::move(other.normals_)),
      uvs_(std::move(other.uvs_)),
      indices_(std::move(other.indices_)),
      id_(other.id_),
      revision_(other.revision_) {
    // The id now belongs to this mesh, so the source needs a new one or two meshes would share it.
    other.clearAfterMove();
}

Mesh& Mesh::operator=(Mesh&& other) noexcept {
    if (this != &other) {
        name_ = std::move(other.name_);
        positions_ = std::move(other.positions_);
        normals_ = std::move(other.normals_);
        uvs_ = std::move(other.uvs_);
        indices_ = std::move(other.indices_);
        id_ = other.id_;
        // One past the source's revision, so 4 becomes 5 and data cached under the adopted id
        // counts as outdated.
        revision_ = other.revision_ + 1;
        other.clearAfterMove();
    }
    return *this;
}

void Mesh::clearAfterMove() {
    name_.clear();
    positions_.clear();
    normals_.clear();
    uvs_.clear();
    indices_.clear();
    id_ = nextId();
    // Restarting at 1 is fine only because the id is new as well.
    revision_ = 1;
}

void Mesh::setPositions(std::vector<glm::vec3> p) {
    positions_ = std::move(p);
    ++revision_;
}

void Mesh::setNormals(std::vector<glm::vec3> n) {
    normals_ = std::move(n);
    ++revision_;
}

void Mesh::setUvs(std::vector<glm::vec2> uv) {
    uvs_ = std::move(uv);
    ++revision_;
}

void Mesh::setIndices(std::vector<std::uint32_t> i) {
    indices_ = std::move(i);
    ++revision_;
}

void Mesh::append(const Mesh& other, const glm::mat4& transform) {
    // Read before any vertex is added: with 24 vertices present, an appended index 2 becomes 26.
    const auto base = static_cast<std::uint32_t>(positions_.size());
    // The inverse transpose keeps normals perpendicular under uneven scaling; it needs an
    // invertible transform, so no axis may be scaled to zero.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    for (std::size_t i = 0; i < other.positions_.size(); ++i) {
        positions_.push_back(glm::vec3(transform * glm::vec4(other.positions_[i], 1.0f)));
        // Missing normals become +y and missing uvs zero, so each appended vertex adds one entry
        // to all three arrays.
        const glm::vec3 n = i < other.normals_.size() ? other.normals_[i] : glm::vec3(0, 1, 0);
        normals_.push_back(glm::normalize(normalMatrix * n));
        uvs_.push_back(i < other.uvs_.size() ? other.uvs_[i] : glm::vec2(0));
    }
    for (std::uint32_t index : other.indices_) indices_.push_back(base + index);
    ++revision_;
}

}  // namespace sp
