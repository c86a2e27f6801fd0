/*
 * Decodes UTF-8 into glyph numbers and lays them out along one line, with pen positions and a box
 * in pixels. The size is clamped first, and scale, baseline, height and pens all follow from the
 * clamped value.
 */
#include "engine/text/TextShaper.h"

#include <algorithm>
#include <cmath>

#include "engine/text/FontFace.h"

namespace sp {

int TextShaper::clampPixelSize(int pixelSize) { return std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize); }

// A twelfth of the clamped size, at least 1: size 30 gives 2, size 4 gives 1.
int TextShaper::outlinePixels(int pixelSize) { return std::max(1, clampPixelSize(pixelSize) / 12); }

// The caller must make sure that i is inside the text, as the first byte is read unchecked.
int TextShaper::nextCodePoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i++);
    if (c < 0x80) return c;
    int extra = c >= 0xF8 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // The mask strips the length bits of the lead byte. For E2 82 AC, extra is 2 and the mask
    // 0x0F: 0x02 becomes 0x82, then 0x20AC.
    int cp = c & (0x3F >> extra);
    for (; extra > 0; --extra) {
        // i stays on the offending byte, so it is decoded next: C3 41 gives U+FFFD and then A.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

ShapedLine TextShaper::shape(const FontFace& face, std::string_view utf8, int pixelSize) {
    ShapedLine line;
    line.pixelSize = clampPixelSize(pixelSize);
    line.scale = face.scaleFor(static_cast<float>(line.pixelSize));
    line.baseline = static_cast<int>(std::ceil(static_cast<float>(face.ascent()) * line.scale));
    // Descent is negative, so floor rounds it away from the baseline: 18.4 and -4.6 pixels give
    // baseline 19 and height 24.
    line.height = line.baseline - static_cast<int>(std::floor(static_cast<float>(face.descent()) * line.scale));
    for (std::size_t i = 0; i < utf8.size();) line.glyphs.push_back(face.glyph(nextCodePoint(utf8, i)));
    line.pens.resize(line.glyphs.size());
    // Pens add up in font units and are scaled once each, so a line's width does not depend on
    // how rounding errors pile up along it.
    long units = 0;
    // With advances 600 and 500, kerning -50 and scale 0.03125, the pens stand at 0 and 17.1875,
    // and 1050 units make a width of 33.
    for (std::size_t g = 0; g < line.glyphs.size(); ++g) {
        if (g > 0) units += face.kerning(line.glyphs[g - 1], line.glyphs[g]);
        line.pens[g] = static_cast<float>(units) * line.scale;
        units += face.advance(line.glyphs[g]);
    }
    if (!line.glyphs.empty()) line.width = std::max(1, static_cast<int>(std::ceil(static_cast<float>(units) * line.scale)));
    return line;
}

}  // namespace sp
