#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace sp {

/// Keeps the texture of a scaled cube at a constant size: rewrites the texture coordinates of the
/// object's own cube mesh so the texture repeats once per unit of scale along each face, whenever
/// the object's local scale changes. Needs a MeshRenderer showing the built-in cube (24 vertices,
/// four per face, in BuiltinMeshes' order) on the same object.
///
/// Special case kept from the original behaviour: once the applied scale is (1, 1, 1), a later
/// change of scale does not retile; every such frame the object is given the plain shared cube
/// mesh again, until the scale is (1, 1, 1) once more.
class TextureManager : public Component {
public:
    /// The local scale the coordinates were last written for. Starts at (0, 0, 0) in every run and
    /// in every copy, so the first frame always tiles.
    glm::vec3 _currentScale{0.f};

    TextureManager() = default;
    TextureManager(const TextureManager& other);

    /// Retiles when the local scale differs from the last applied one. Runs at start and every frame
    /// (every frame only while the world's visuals are wanted).
    void Calculate();
    /// The (1, 1, 1) special case: when the last applied scale is (1, 1, 1), puts the plain shared
    /// cube mesh back on the renderer and returns true; otherwise returns false.
    bool CheckForDefaultSize();
    /// The object's own copy of its renderer's mesh (made on first access), or null without a renderer.
    Mesh* GetMesh();
    /// Writes the tiled coordinates for _currentScale into uvs (at least 24 entries; a shorter array
    /// is left as it is, with an error line) and returns it.
    std::vector<glm::vec2>& SetupUvMap(std::vector<glm::vec2>& uvs);

    /// Number of coordinates a tiled cube mesh needs.
    static constexpr std::size_t kCubeVertices = 24;

protected:
    void onStart() override { Calculate(); }
    /// The coordinates are only seen: a run that shows nothing retiles at start only.
    void onUpdate() override;
};

}  // namespace sp
