#pragma once
#include "engine/render/RenderList.h"
#include "engine/render/RenderListArranger.h"

namespace sp {

/// A small diner drawn from built-in shapes, used to look at and time the desktop renderer:
/// a tiled floor, walls, tables with customers and order bubbles, a counter with dishes, the
/// player, shadows, a particle burst, a world label and the HUD.
class SampleScene {
public:
    explicit SampleScene(glm::ivec2 viewport);
    /// The frame at `seconds` into the demo (the player walks a little circle).
    const RenderList& frame(float seconds);

private:
    void build(float seconds);
    RenderList list_;
    RenderListArranger arranger_;
    glm::ivec2 viewport_;
};

}  // namespace sp
