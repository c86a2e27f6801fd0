#include "engine/ui/TextMetrics.h"

#include <algorithm>
#include <cmath>

#include "engine/text/FontFace.h"
#include "engine/text/TextShaper.h"
#include "engine/text/UiFonts.h"

namespace sp {
namespace {

TextMetrics::ScopedWidths::Width& madeUp() {
    static TextMetrics::ScopedWidths::Width w;
    return w;
}

// Advance of one character in ems, a little above DejaVu Sans Bold's (which is wider than the
// regular face): digits, "$" and most capitals 0.70, narrow marks less.
float advance(unsigned char c) {
    if (c >= '0' && c <= '9') return 0.70f;
    switch (c) {
        case ' ': return 0.35f;
        case '-': return 0.42f;
        case ',': case '.': case ':': case ';': case '!': case '\'': return 0.40f;
        case 'i': case 'j': case 'l': case 'I': return 0.35f;
        case 'm': case 'w': case 'M': case 'W': return 1.05f;
        default: return c >= 0x80 ? 0.45f : 0.75f;  // bytes of a UTF-8 sequence share the glyph
    }
}

}  // namespace

float TextMetrics::estimate(const std::string& text, int pixelSize, bool bold, bool outline) {
    float ems = 0.f;
    for (unsigned char c : text) ems += advance(c);
    const float size = static_cast<float>(pixelSize);
    float w = std::ceil(ems * size * (bold ? 1.f : 0.92f));
    if (outline) w += 2.f * std::max(1, pixelSize / 12);
    return w;
}

float TextMetrics::width(const std::string& text, int pixelSize, bool bold, bool outline) {
    if (text.empty()) return 0.f;
    if (const auto& w = madeUp()) return w(text, pixelSize, bold, outline);
    const FontFace* face = UiFonts::face(bold);
    if (!face) return estimate(text, pixelSize, bold, outline);
    const ShapedLine line = TextShaper::shape(*face, text, pixelSize);
    return static_cast<float>(line.width + (outline ? 2 * TextShaper::outlinePixels(pixelSize) : 0));
}

float TextMetrics::lineHeight(int pixelSize, bool bold) {
    const FontFace* face = UiFonts::face(bold);
    if (!face) return std::ceil(1.17f * static_cast<float>(pixelSize));  // DejaVu's ascent plus descent
    return static_cast<float>(TextShaper::shape(*face, "", pixelSize).height);
}

TextMetrics::ScopedWidths::ScopedWidths(Width width) { madeUp() = std::move(width); }
TextMetrics::ScopedWidths::~ScopedWidths() { madeUp() = {}; }

}  // namespace sp
