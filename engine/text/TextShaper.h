#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

namespace sp {

class FontFace;

/// A line of text set in one face at one size: its glyphs, where each one's pen stands, and the
/// whole line's box in whole pixels. Measuring and drawing both start from it, so a line is
/// drawn exactly as wide as layout measured it.
struct ShapedLine {
    std::vector<int> glyphs;
    std::vector<float> pens;  ///< pixels from the line's left edge, fractional
    float scale = 0.f;        ///< pixels per font unit
    int pixelSize = 0;        ///< the size it was set at (after clamping)
    int width = 0;            ///< pixels: the last pen's advance, rounded up (0 for no text)
    int height = 0;           ///< pixels: ascent plus descent, rounded outwards
    int baseline = 0;         ///< pixels from the top of the box down to the baseline
};

/// Sets UTF-8 text in a face: one glyph a code point, advances plus pair kerning, no line breaks.
class TextShaper {
public:
    static constexpr int kMinPixelSize = 4;
    static constexpr int kMaxPixelSize = 400;

    /// The size a line is really set at: whole pixels, within [kMinPixelSize, kMaxPixelSize].
    static int clampPixelSize(int pixelSize);
    /// Width of the outline drawn around a line of that size (pixels on each side).
    static int outlinePixels(int pixelSize);
    static ShapedLine shape(const FontFace& face, std::string_view utf8, int pixelSize);
    /// The code point at `i` (advanced past it); a malformed byte reads as U+FFFD.
    static int nextCodePoint(std::string_view utf8, std::size_t& i);
};

}  // namespace sp
