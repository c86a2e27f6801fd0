#pragma once
#include <functional>
#include <string>

namespace sp {

/// How big a line of UI text is drawn, so that layout can make room for it. It measures with the
/// engine's text component over the UI fonts (UiFonts), the very lines the renderer draws, so a
/// headless run lays the HUD out exactly as a windowed one. Without a loaded font a built-in
/// estimate of the UI font's advances is used.
class TextMetrics {
public:
    /// Width in pixels of `text` drawn at `pixelSize` (whole pixels), outline included.
    static float width(const std::string& text, int pixelSize, bool bold, bool outline);
    /// Height in pixels of a line at `pixelSize` (the fill's; an outline adds its width all round).
    static float lineHeight(int pixelSize, bool bold);
    /// The built-in estimate (DejaVu Sans advances, rounded up).
    static float estimate(const std::string& text, int pixelSize, bool bold, bool outline);

    /// Made-up widths in place of the fonts' while it lives, for tests of layout rules that want
    /// simple numbers; the program never uses one.
    class ScopedWidths {
    public:
        using Width = std::function<float(const std::string& text, int pixelSize, bool bold, bool outline)>;
        explicit ScopedWidths(Width width);
        ~ScopedWidths();
        ScopedWidths(const ScopedWidths&) = delete;
        ScopedWidths& operator=(const ScopedWidths&) = delete;
    };
};

}  // namespace sp
