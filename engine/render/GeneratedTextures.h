#pragma once
#include <memory>

#include "engine/render/Texture.h"

namespace sp {

/// Surface textures painted at start (no image files). Each call paints a new texture; one
/// texture unit covers one world unit on a tiled cube. All start in clamp mode; the tiling code
/// switches a texture to repeat when it first retiles a cube that shows it.
class GeneratedTextures {
public:
    /// Cream and peach floor tiles, 2 x 2 per unit, with soft grout.
    static std::shared_ptr<Texture> floorTiles(int size = 128);
    /// Warm wooden planks running along u, with grain.
    static std::shared_ptr<Texture> woodPlanks(int size = 128);
    /// Pastel wall with a wainscot band at the bottom.
    static std::shared_ptr<Texture> wall(int size = 128);
    /// Fresh grass with a little variation.
    static std::shared_ptr<Texture> grass(int size = 128);
    /// Light marble for counters.
    static std::shared_ptr<Texture> marble(int size = 128);
    /// Red and white gingham for table cloths.
    static std::shared_ptr<Texture> gingham(int size = 128);
    /// A plain white 1 x 1 texture.
    static std::shared_ptr<Texture> white();
};

}  // namespace sp
