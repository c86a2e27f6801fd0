#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "engine/render/RenderList.h"

namespace sp {

/// A small frame that draws once with the draw states a game frame starts with: meshes without
/// a picture (whose build the repeating pictures share), blob shadows and pictures among the
/// sprites, panels and pictures on the screen layer (the text atlas is sampled as the pictures
/// are, so it shares their build). Software GL (llvmpipe) builds a shader variant for each combination of program, blend
/// and depth state and kind of bound texture at the first draw that uses it; drawing this frame
/// while the game's world is set up on another thread gets those builds done before the game's
/// first frame. It holds no text: texts stay with the thread that lays out the interface.
class GlStateWarmer {
public:
    GlStateWarmer();
    /// The frame for a window of `viewport` pixels (the next real frame clears it).
    RenderList frame(glm::ivec2 viewport) const;

private:
    std::shared_ptr<Texture> picture_;
};

}  // namespace sp
