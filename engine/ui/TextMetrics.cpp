#include "engine/ui/TextMetrics.h"

#include <algorithm>
#include <cmath>

namespace sp {
namespace {

TextMetrics::Measurer& measurer() {
    static TextMetrics::Measurer m;
    return m;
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
    if (const Measurer& m = measurer()) return m(text, pixelSize, bold, outline);
    return estimate(text, pixelSize, bold, outline);
}

void TextMetrics::setMeasurer(Measurer m) { measurer() = std::move(m); }

}  // namespace sp
