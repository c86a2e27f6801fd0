#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/RenderList.h"

namespace sp {

/// Puts a filled RenderList into the order its parts are drawn in, places its world labels on
/// the screen and puts every text line into the box it is drawn in (see RenderList). RenderExtractor runs it on every frame it builds; a list made
/// by hand is given to it before drawing. Keeps its working memory from frame to frame.
class RenderListArranger {
public:
    void arrange(RenderList& list);

    /// True when two neighbouring meshes of an arranged list are drawn by one instanced draw.
    static bool sharesDraw(const MeshInstance& a, const MeshInstance& b);
    /// The box of a line of text anchored at `anchor` (x by `align`, y its middle), measured
    /// with the UI fonts as drawn: whole pixels, outline not included.
    static ScreenRect placeText(const std::string& text, glm::vec2 anchor, float pixelSize, bool bold, TextAlign align);

private:
    void orderMeshes(RenderList& list);

    std::vector<float> far_;
    std::vector<std::uint32_t> order_;
    std::vector<std::uint32_t> sorted_;
    std::vector<std::pair<std::size_t, std::size_t>> groups_;
    std::vector<MeshInstance> meshes_;
};

}  // namespace sp
