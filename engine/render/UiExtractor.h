#pragma once
#include <string>

namespace sp {

class Camera;
class World;
struct RenderList;
struct WorldLabel;

/// The UI's part of a frame's draw data, for RenderExtractor: texts and pictures standing in the
/// world, and the screen layer (every canvas's pictures, panels, texts and buttons, then the
/// program's notice, such as the one shown while the save takes no writes).
class UiExtractor {
public:
    /// World texts become labels (kept on the screen sideways), world pictures billboards.
    static void addWorldItems(World& world, RenderList& out);
    /// Every canvas's elements in their drawing order, then `notice` (when not empty) as a small
    /// text at the bottom left.
    static void addScreenItems(World& world, const std::string& notice, RenderList& out);
    /// A label cut by the left or right edge is moved sideways (along the camera's right) until
    /// the whole text is on the screen, as wide as the UI font draws it. One whose
    /// place is off the screen altogether stays there.
    static void keepOnScreen(const Camera& camera, WorldLabel& label);
};

}  // namespace sp
