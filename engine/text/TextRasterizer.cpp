/*
 * Composes per-glyph coverage into one bitmap for a shaped line, and grows such a bitmap into an
 * outline mask. The first step takes positions and scale from the ShapedLine, so the face passed
 * in must be the one the line was shaped with. Its result can be fed to the second step, and an
 * empty bitmap stays empty through both.
 */
#include "engine/text/TextRasterizer.h"

#include <algorithm>
#include <cmath>

#include "engine/text/FontFace.h"
#include "engine/text/TextShaper.h"

namespace sp {

CoverageBitmap TextRasterizer::fill(const FontFace& face, const ShapedLine& line) {
    CoverageBitmap out;
    if (line.width <= 0 || line.height <= 0) return out;
    out.width = line.width;
    out.height = line.height;
    out.alpha.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (std::size_t g = 0; g < line.glyphs.size(); ++g) {
        // The pen splits into a whole pixel and a fraction the glyph is rendered with: 10.75 gives
        // 10 and 0.75. Floor keeps the fraction from going negative: -0.25 gives -1 and 0.75.
        const float whole = std::floor(line.pens[g]);
        const FontFace::GlyphBitmap glyph = face.render(line.glyphs[g], line.scale, line.pens[g] - whole);
        const int ox = static_cast<int>(whole) + glyph.left;
        const int oy = line.baseline + glyph.top;
        for (int gy = 0; gy < glyph.height; ++gy) {
            const int cy = oy + gy;
            // Ink can reach past the line's box, since the width comes from advances; such pixels
            // are cut off.
            if (cy < 0 || cy >= out.height) continue;
            for (int gx = 0; gx < glyph.width; ++gx) {
                const int cx = ox + gx;
                if (cx < 0 || cx >= out.width) continue;
                std::uint8_t& c = out.alpha[static_cast<std::size_t>(cy) * out.width + cx];
                // Overlapping glyphs add up and stop at 255: 200 plus 100 stays at 255 instead of
                // wrapping to 44.
                c = static_cast<std::uint8_t>(std::min(255, c + glyph.coverage[static_cast<std::size_t>(gy) * glyph.width + gx]));
            }
        }
    }
    return out;
}

CoverageBitmap TextRasterizer::outline(const CoverageBitmap& c, int r) {
    CoverageBitmap out;
    if (c.width <= 0 || c.height <= 0) return out;
    r = std::max(0, r);
    // A source pixel (x, y) lands at (x + r, y + r), so the mask must be drawn r pixels further
    // left and up to line up with the fill. The margin also keeps every write below inside the
    // canvas without a bounds check.
    out.width = c.width + 2 * r;
    out.height = c.height + 2 * r;
    out.alpha.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const std::uint8_t v = c.alpha[static_cast<std::size_t>(y) * c.width + x];
            if (v == 0) continue;
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    // The extra r rounds the disc out: for r = 2 the limit is 6, so offset (2, 1)
                    // with 5 is in and (2, 2) with 8 is out. For r = 0 only the pixel itself
                    // passes.
                    if (dx * dx + dy * dy > r * r + r) continue;
                    std::uint8_t& o = out.alpha[static_cast<std::size_t>(y + r + dy) * out.width + (x + r + dx)];
                    // The strongest coverage in reach wins; adding would turn soft edges solid.
                    o = std::max(o, v);
                }
            }
        }
    }
    return out;
}

}  // namespace sp
