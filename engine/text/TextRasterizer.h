#pragma once
#include <cstdint>
#include <vector>

namespace sp {

class FontFace;
struct ShapedLine;

/// A grey picture of a line: one byte of coverage a pixel, rows from the top down.
struct CoverageBitmap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> alpha;
};

/// Draws shaped lines into coverage bitmaps the size of the line's box, and the outline mask
/// around them (the coverage grown by a disc).
class TextRasterizer {
public:
    /// The line's glyphs, `line.width` x `line.height` pixels (empty for an empty line).
    static CoverageBitmap fill(const FontFace& face, const ShapedLine& line);
    /// The coverage grown by `radius` pixels all round, on a canvas `radius` wider on each side.
    static CoverageBitmap outline(const CoverageBitmap& fill, int radius);
};

}  // namespace sp
