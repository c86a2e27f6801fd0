#pragma once
#include <memory>
#include <string>
#include <vector>

namespace sp {

/// One TrueType face held in memory (the file is read once and closed): glyph lookup, advances,
/// kerning, the line's vertical extent and glyph coverage bitmaps, at any pixel size. The
/// engine's only user of stb_truetype.
class FontFace {
public:
    /// Coverage of one glyph: rows from the top down, one byte a pixel; (left, top) is the
    /// bitmap's corner relative to the pen on the baseline (y down).
    struct GlyphBitmap {
        int left = 0, top = 0, width = 0, height = 0;
        std::vector<unsigned char> coverage;
    };

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    /// Reads a TrueType file; null (and the reason in `error`) when it is missing or not a font.
    static std::unique_ptr<FontFace> load(const std::string& path, std::string* error = nullptr);
    /// A face from the bytes of a TrueType file; null when they are not one.
    static std::unique_ptr<FontFace> fromBytes(std::vector<unsigned char> bytes, std::string* error = nullptr);

    /// The file it was read from ("" when made from bytes).
    const std::string& path() const { return path_; }
    /// Pixels per font unit when the em square is `pixelSize` pixels tall.
    float scaleFor(float pixelSize) const;
    /// The glyph of a Unicode code point; 0 (the face's "missing" glyph) when it has none.
    int glyph(int codePoint) const;
    /// Horizontal advance of a glyph in font units.
    int advance(int glyph) const;
    /// Kerning between two neighbouring glyphs in font units (usually negative or 0).
    int kerning(int left, int right) const;
    /// Ascent above and descent below the baseline in font units (descent is negative).
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    /// The glyph's coverage at `scale`, its pen placed `shiftX` (0..1) pixels right of a whole pixel.
    GlyphBitmap render(int glyph, float scale, float shiftX) const;

private:
    struct Info;
    FontFace();

    std::string path_;
    std::vector<unsigned char> bytes_;
    std::unique_ptr<Info> info_;
    int ascent_ = 0, descent_ = 0;
};

}  // namespace sp
