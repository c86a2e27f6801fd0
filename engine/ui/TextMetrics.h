#pragma once
#include <functional>
#include <string>

namespace sp {

/// How wide a line of UI text is drawn, so that layout can make room for it. The window's
/// back-end installs a measurer that asks its font rasteriser; without one (headless) a
/// built-in estimate of the UI font's advances is used.
class TextMetrics {
public:
    /// Width in pixels of `text` drawn at `pixelSize` (whole pixels), outline included.
    using Measurer = std::function<float(const std::string& text, int pixelSize, bool bold, bool outline)>;

    static float width(const std::string& text, int pixelSize, bool bold, bool outline);
    /// The built-in estimate (DejaVu Sans advances, rounded up).
    static float estimate(const std::string& text, int pixelSize, bool bold, bool outline);
    /// Installs (or, with an empty function, removes) the back-end's measurer.
    static void setMeasurer(Measurer measurer);
};

}  // namespace sp
