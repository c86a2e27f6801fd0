#pragma once

namespace sp {

/// What the renderer did for one frame.
struct GlDrawStats {
    int drawCalls = 0;
    int meshInstances = 0;
    int sprites = 0;
    int uiQuads = 0;
};

}  // namespace sp
