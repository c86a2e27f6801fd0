/*
 * Wraps stb_truetype behind a class whose header does not show the library. Loading from a path
 * reads the whole file and passes it to fromBytes, which checks it, sets up the library's font
 * record and stores the vertical metrics. The queries then read that record together with the
 * face's own bytes, so both must live as long as the face. Metrics come back in font units, and
 * callers multiply them by scaleFor's result to get pixels.
 */
#include "engine/text/FontFace.h"

// The program's one copy of stb_truetype's code, private to this file.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <cstdio>

namespace sp {

struct FontFace::Info {
    stbtt_fontinfo font{};
};

FontFace::FontFace() : info_(std::make_unique<Info>()) {}
// Defined here because deleting info_ needs the complete Info, which the header only declares.
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::load(const std::string& path, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = "the font file " + path + " cannot be opened";
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    unsigned char buffer[16384];
    // Reads until fread returns 0: a file of 40000 bytes arrives as 16384, 16384 and 7232. Zero
    // means either the end or an error, so ferror decides below, before the file is closed.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        if (error) *error = "the font file " + path + " cannot be read";
        return nullptr;
    }
    std::string why;
    auto face = fromBytes(std::move(bytes), &why);
    if (!face) {
        // The reason from fromBytes starts with a verb, so that the path can stand in front of it
        // as the subject.
        if (error) *error = "the font file " + path + " " + why;
        return nullptr;
    }
    face->path_ = path;
    return face;
}

std::unique_ptr<FontFace> FontFace::fromBytes(std::vector<unsigned char> bytes, std::string* error) {
    std::unique_ptr<FontFace> face(new FontFace());
    // The bytes must reach their final place before stbtt_InitFont, because the font record keeps
    // a pointer into them. Changing bytes_ later would leave that pointer dangling.
    face->bytes_ = std::move(bytes);
    // stb_truetype trusts the tables it reads: check what it needs to start at all.
    const int offset = face->bytes_.size() >= 12 ? stbtt_GetFontOffsetForIndex(face->bytes_.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&face->info_->font, face->bytes_.data(), offset)) {
        if (error) *error = "is not a TrueType font";
        return nullptr;
    }
    // The call reports a line gap too; it is not kept, so line heights built from this face leave
    // it out.
    int gap = 0;
    stbtt_GetFontVMetrics(&face->info_->font, &face->ascent_, &face->descent_, &gap);
    return face;
}

float FontFace::scaleFor(float pixelSize) const {
    // The size is the em square in pixels, as a TrueType point size at 72 dpi.
    return stbtt_ScaleForMappingEmToPixels(&info_->font, pixelSize);
}

int FontFace::glyph(int codePoint) const { return stbtt_FindGlyphIndex(&info_->font, codePoint); }

int FontFace::advance(int glyph) const {
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info_->font, glyph, &advance, &bearing);
    return advance;
}

int FontFace::kerning(int left, int right) const { return stbtt_GetGlyphKernAdvance(&info_->font, left, right); }

FontFace::GlyphBitmap FontFace::render(int glyph, float scale, float shiftX) const {
    GlyphBitmap out;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box is relative to the pen with y down, so rows above the baseline are negative: a box
    // from (1, -12) to (9, 0) gives left 1, top -12 and 8 x 12 pixels. The drawing call below must
    // get the same scale and shift, or the glyph would not fit its box.
    stbtt_GetGlyphBitmapBoxSubpixel(&info_->font, glyph, scale, scale, shiftX, 0.0f, &x0, &y0, &x1, &y1);
    // A glyph without ink, such as a space, returns an empty bitmap; its advance still moves the
    // pen.
    if (x1 <= x0 || y1 <= y0) return out;
    out.left = x0;
    out.top = y0;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.coverage.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    stbtt_MakeGlyphBitmapSubpixel(&info_->font, out.coverage.data(), out.width, out.height, out.width, scale, scale,
                                  shiftX, 0.0f, glyph);
    return out;
}

}  // namespace sp
