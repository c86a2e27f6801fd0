#pragma once

namespace sp {

/// The game's UI font, DejaVu Sans in its regular and bold weights: from the page's embedded
/// files in the browser, else where Debian's fonts-dejavu-core puts it (another system's usual
/// places after that). Every session loads it the same way, headless or windowed, so the HUD is
/// laid out with the widths the renderer draws.
class GameFonts {
public:
    /// Loads the two faces into the engine's UI fonts (once per process); false, with an error
    /// line, when no folder holds them.
    static bool load();
};

}  // namespace sp
