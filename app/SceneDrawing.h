#pragma once

namespace sp {

class World;
struct RenderList;

/// Adds what the render extractor does not know about to a frame's render list: the HUD canvas
/// (pictures, panels, texts, buttons), world-space texts, pictures in the world (order bubbles) and
/// running particle effects.
void addSceneExtras(World& world, RenderList& out);

}  // namespace sp
