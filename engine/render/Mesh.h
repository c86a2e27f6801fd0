#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace sp {

/// A triangle mesh: positions, normals, texture coordinates and triangle indices (three per
/// triangle, counter-clockwise about the outward normal by the right-hand rule). Plain data; a copy is an independent mesh with
/// its own id, so a renderer can keep one GPU copy per mesh. Every change through the setters
/// bumps the revision so cached GPU buffers are refreshed.
class Mesh {
public:
    Mesh();
    explicit Mesh(std::string name);
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    /// A move keeps the id; the moved-from mesh is left empty with a fresh id.
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(Mesh&& other) noexcept;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    const std::vector<glm::vec3>& positions() const { return positions_; }
    const std::vector<glm::vec3>& normals() const { return normals_; }
    const std::vector<glm::vec2>& uvs() const { return uvs_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }

    void setPositions(std::vector<glm::vec3> p);
    void setNormals(std::vector<glm::vec3> n);
    /// Texture coordinates, one per vertex.
    void setUvs(std::vector<glm::vec2> uv);
    void setIndices(std::vector<std::uint32_t> i);

    std::size_t vertexCount() const { return positions_.size(); }
    std::size_t triangleCount() const { return indices_.size() / 3; }

    /// Unique per mesh object (copies get a fresh id).
    std::uint64_t id() const { return id_; }
    /// Increases with every change of the vertex or index data.
    std::uint64_t revision() const { return revision_; }

    /// Appends another mesh transformed by `transform` (used to build compound shapes).
    void append(const Mesh& other, const glm::mat4& transform);

private:
    static std::uint64_t nextId();
    void clearAfterMove();

    std::string name_;
    std::vector<glm::vec3> positions_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec2> uvs_;
    std::vector<std::uint32_t> indices_;
    std::uint64_t id_;
    std::uint64_t revision_ = 1;
};

}  // namespace sp
