#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/RenderList.h"

namespace sp {

/// Puts a filled RenderList into the order its parts are drawn in, and places its world labels
/// on the screen (see RenderList). RenderExtractor runs it on every frame it builds; a list made
/// by hand is given to it before drawing. Keeps its working memory from frame to frame.
class RenderListArranger {
public:
    void arrange(RenderList& list);

    /// True when two neighbouring meshes of an arranged list are drawn by one instanced draw.
    static bool sharesDraw(const MeshInstance& a, const MeshInstance& b);

private:
    void orderMeshes(RenderList& list);

    std::vector<float> far_;
    std::vector<std::uint32_t> order_;
    std::vector<std::uint32_t> sorted_;
    std::vector<std::pair<std::size_t, std::size_t>> groups_;
    std::vector<MeshInstance> meshes_;
};

}  // namespace sp
