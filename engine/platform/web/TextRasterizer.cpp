/*
 * Turns a line of UTF-8 text into white textures whose alpha is the glyphs' coverage. line() is
 * the way in: it answers from the cache when it can, and otherwise has render() draw the coverage,
 * outlineOf() thicken it when an outline is wanted, and toTexture() turn each result into a
 * texture. The constructor loads the fonts first, and ready_ keeps line() from drawing when none
 * could be read. Each entry carries the frame of its last use, which endFrame() compares with its
 * own counter to drop old ones.
 */
#include "engine/platform/sdl2/TextRasterizer.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"

namespace sp {
namespace {

// The fonts the browser build embeds (DejaVu Sans and its bold face, cut down to Latin-1).
constexpr const char* kRegularFont = "/fonts/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/fonts/DejaVuSans-Bold.ttf";

// A file that cannot be opened gives the same empty result as an empty one, and the font loader
// takes both as a missing face.
std::vector<unsigned char> readFile(const std::string& path) {
    std::vector<unsigned char> data;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    unsigned char buffer[16384];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return data;
}

// Next code point of UTF-8 text at i (a malformed byte reads as U+FFFD and is skipped).
int nextCodePoint(const std::string& s, std::size_t& i) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the
    // comparisons below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i++);
    if (c < 0x80) return c;
    // The lead byte tells how many bytes follow, and the mask 0x3F >> extra keeps its payload
    // bits. For 0xC3 0xA9, extra is 1, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives 0xE9, the
    // letter é.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    int cp = c & (0x3F >> extra);
    for (; extra > 0; --extra) {
        // The byte that breaks the sequence is not consumed, so 0xC3 followed by 'A' reads as
        // U+FFFD and then 'A'.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

std::shared_ptr<Texture> toTexture(const std::vector<std::uint8_t>& coverage, int w, int h, const std::string& name) {
    // Pixels are white even where alpha is 0, so filtering across a glyph's edge blends alpha
    // without darkening the colour.
    auto tex = std::make_shared<Texture>(name, w, h, glm::u8vec4(255, 255, 255, 0));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Texture rows go bottom-up; the coverage rows top-down.
            tex->setPixel(x, h - 1 - y, {255, 255, 255, coverage[static_cast<std::size_t>(y) * w + x]});
        }
    }
    tex->markChanged();
    return tex;
}

// The coverage grown by r pixels all round (a disc), on a canvas r pixels wider on each side.
std::vector<std::uint8_t> outlineOf(const std::vector<std::uint8_t>& c, int w, int h, int r) {
    const int ow = w + 2 * r, oh = h + 2 * r;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(ow) * oh, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t v = c[static_cast<std::size_t>(y) * w + x];
            if (v == 0) continue;
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    // The extra r rounds the disc: with r = 1 the limit is 2 and the diagonals
                    // count, with r = 2 it is 6, so (2, 1) is in and (2, 2) is out.
                    if (dx * dx + dy * dy > r * r + r) continue;
                    std::uint8_t& o = out[static_cast<std::size_t>(y + r + dy) * ow + (x + r + dx)];
                    // The strongest coverage wins; adding up the overlapping discs would saturate
                    // the soft edges.
                    o = std::max(o, v);
                }
            }
        }
    }
    return out;
}

}  // namespace

// info keeps a pointer into data, so the bytes must stay where they are for as long as the face is
// used.
struct TextRasterizer::Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

TextRasterizer::TextRasterizer() {
    const auto load = [](const char* path) -> std::unique_ptr<Face> {
        auto face = std::make_unique<Face>();
        face->data = readFile(path);
        // The empty check has to come first, because the stb_truetype calls read the font's header
        // straight from the buffer.
        if (face->data.empty() ||
            !stbtt_InitFont(&face->info, face->data.data(), stbtt_GetFontOffsetForIndex(face->data.data(), 0))) {
            return nullptr;
        }
        return face;
    };
    regular_ = load(kRegularFont);
    bold_ = load(kBoldFont);
    if (regular_) regularPath_ = kRegularFont;
    if (bold_) boldPath_ = kBoldFont;
    // Either face stands in for a missing other.
    if (boldPath_.empty()) boldPath_ = regularPath_;
    if (regularPath_.empty()) regularPath_ = boldPath_;
    if (!regular_ && !bold_) {
        Log::error("the page's fonts cannot be read; texts are not drawn");
        return;
    }
    ready_ = true;
}

// Defined here because deleting a Face needs its full definition.
TextRasterizer::~TextRasterizer() = default;

// Needs at least one loaded face, which line() ensures through ready_. It works in passes: glyph
// indices, then pen positions and the width they add up to, then the glyphs drawn into a canvas of
// that size, rows top-down.
std::vector<std::uint8_t> TextRasterizer::render(const std::string& text, int pixelSize, bool bold, int& width,
                                                 int& height) const {
    const Face* face = bold ? (bold_ ? bold_.get() : regular_.get()) : (regular_ ? regular_.get() : bold_.get());
    const stbtt_fontinfo& font = face->info;
    // The size is the em square in pixels, as a TrueType point size at 72 dpi.
    const float scale = stbtt_ScaleForMappingEmToPixels(&font, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    // Descent is negative, below the baseline. Scaled metrics of 18.6 and -4.7 give top = 19 and
    // height = 19 - (-5) = 24.
    const int top = static_cast<int>(std::ceil(ascent * scale));
    height = top - static_cast<int>(std::floor(descent * scale));

    std::vector<int> glyphs;
    // A character the font lacks gets glyph 0, the font's own missing-character shape.
    for (std::size_t i = 0; i < text.size();) glyphs.push_back(stbtt_FindGlyphIndex(&font, nextCodePoint(text, i)));
    // Pen positions (fractional) and the line's width.
    std::vector<float> pen(glyphs.size());
    float x = 0.0f;
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        if (g > 0) x += scale * stbtt_GetGlyphKernAdvance(&font, glyphs[g - 1], glyphs[g]);
        pen[g] = x;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font, glyphs[g], &advance, &bearing);
        x += scale * advance;
    }
    width = std::max(1, static_cast<int>(std::ceil(x)));
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * height, 0);
    std::vector<std::uint8_t> glyph;
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        // The fraction of the pen goes into the rasterizer and the whole part into ox: a pen at
        // 10.3 draws the glyph shifted by 0.3 from column 10.
        const float shift = pen[g] - std::floor(pen[g]);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&font, glyphs[g], scale, scale, shift, 0.0f, &x0, &y0, &x1, &y1);
        const int gw = x1 - x0, gh = y1 - y0;
        // Spaces have an empty box; their advance is already in the pen positions.
        if (gw <= 0 || gh <= 0) continue;
        glyph.assign(static_cast<std::size_t>(gw) * gh, 0);
        stbtt_MakeGlyphBitmapSubpixel(&font, glyph.data(), gw, gh, gw, scale, scale, shift, 0.0f, glyphs[g]);
        const int ox = static_cast<int>(std::floor(pen[g])) + x0;
        const int oy = top + y0;
        for (int gy = 0; gy < gh; ++gy) {
            const int cy = oy + gy;
            // The canvas is sized from advances and font metrics, not from glyph boxes, so a glyph
            // that overhangs is clipped here and in the column check.
            if (cy < 0 || cy >= height) continue;
            for (int gx = 0; gx < gw; ++gx) {
                const int cx = ox + gx;
                if (cx < 0 || cx >= width) continue;
                std::uint8_t& c = coverage[static_cast<std::size_t>(cy) * width + cx];
                // Neighbouring glyphs can share pixels; the sum stops at 255 instead of wrapping
                // round.
                c = static_cast<std::uint8_t>(std::min(255, c + glyph[static_cast<std::size_t>(gy) * gw + gx]));
            }
        }
    }
    return coverage;
}

// Returns null for empty text or without fonts. The pointer leads into the cache, so it must not
// be used after an endFrame() that drops the entry.
const TextRasterizer::Line* TextRasterizer::line(const std::string& text, int pixelSize, bool bold,
                                                 bool withOutline) {
    if (!ready_ || text.empty()) return nullptr;
    // Clamped before the key is made, so sizes 2 and 4 share one entry.
    pixelSize = std::clamp(pixelSize, 4, 400);
    const auto key = std::make_tuple(text, pixelSize, bold, withOutline);
    auto it = lines_.find(key);
    if (it != lines_.end()) {
        it->second.lastUsedFrame = frame_;
        return &it->second;
    }
    int w = 0, h = 0;
    const std::vector<std::uint8_t> coverage = render(text, pixelSize, bold, w, h);
    Line line;
    line.fill = toTexture(coverage, w, h, text);
    if (withOutline) {
        // Integer division: size 40 gives 3 pixels, and sizes below 24 give 1. The outline texture
        // is larger by this much on every side, so outlinePixels is the offset that lines it up
        // with the fill.
        const int outline = std::max(1, pixelSize / 12);
        line.outline = toTexture(outlineOf(coverage, w, h, outline), w + 2 * outline, h + 2 * outline, text + " outline");
        line.outlinePixels = outline;
    }
    line.lastUsedFrame = frame_;
    auto [pos, inserted] = lines_.emplace(key, std::move(line));
    (void)inserted;
    return &pos->second;
}

// The counter moves first, so with frames = 60 a line last used in frame 10 survives the step to
// 70 and goes at 71. With frames = 0 even the lines used in the frame just ended are dropped.
void TextRasterizer::endFrame(long frames) {
    ++frame_;
    for (auto it = lines_.begin(); it != lines_.end();) {
        if (frame_ - it->second.lastUsedFrame > frames) {
            it = lines_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace sp
