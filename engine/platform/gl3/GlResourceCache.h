#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace sp {

/// The GPU copies of the meshes and textures a frame draws, keyed by their id and refreshed when
/// their revision changes. A copy whose source is gone is freed by sweep(). Needs a current GL
/// context for its whole life.
class GlResourceCache {
public:
    /// A mesh's vertex array: positions, normals and uvs per vertex, and the per-instance
    /// attributes (3..11) switched on, read from the instance buffer bound at draw time.
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ebo = 0;
        int indexCount = 0;  ///< 0 when the indices point past the vertices
        std::uint64_t revision = 0;
        std::weak_ptr<const Mesh> source;
    };

    GlResourceCache() = default;
    ~GlResourceCache();
    GlResourceCache(const GlResourceCache&) = delete;
    GlResourceCache& operator=(const GlResourceCache&) = delete;

    /// Reads the driver's limits and makes the plain white texture.
    void init();
    /// The mesh's GPU copy, uploaded when new or changed.
    GpuMesh* mesh(const std::shared_ptr<const Mesh>& source);
    /// The texture's GL name, uploaded when new or changed and left bound; white when null.
    unsigned texture(const std::shared_ptr<Texture>& picture);
    /// As above for a texture owned by `owner` (its lifetime decides when the copy goes).
    unsigned texture(const Texture& picture, const std::shared_ptr<Texture>& owner);
    /// The plain white texture's GL name (untextured sprites and panels).
    unsigned white() { return texture(white_); }
    /// The same with repeat wrapping: bound for meshes without a texture, which the walls' and
    /// floors' repeating pictures surround.
    unsigned repeatingWhite() { return texture(repeatingWhite_); }
    /// Frees the copies whose meshes and textures no longer exist.
    void sweep();

private:
    struct GpuTexture {
        unsigned id = 0;
        std::uint64_t revision = 0;
        std::weak_ptr<Texture> source;
    };

    std::shared_ptr<Texture> white_, repeatingWhite_;
    std::map<std::uint64_t, std::unique_ptr<GpuMesh>> meshes_;
    std::map<std::uint64_t, std::unique_ptr<GpuTexture>> textures_;
    float maxAnisotropy_ = 1.0f;
};

}  // namespace sp
