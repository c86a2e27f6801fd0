#pragma once
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/render/Texture.h"

typedef struct _TTF_Font TTF_Font;

namespace sp {

/// Turns lines of text into white coverage textures with SDL2_ttf and the DejaVu fonts, and
/// keeps recent ones. The renderer tints them, so a colour change costs nothing.
///
/// At most four faces are ever open (fill and outline, bold and regular), each opened once and
/// set to the size a line asks for; every open face holds the font file open, so the number of
/// descriptors stays the same however many sizes the HUD goes through (a resized window, a
/// turned phone).
class TextRasterizer {
public:
    /// One rendered line: white glyphs, and (when asked) a wider white outline mask. The fill
    /// sits `outlinePixels` in from the outline's lower-left corner.
    struct Line {
        std::shared_ptr<Texture> fill;
        std::shared_ptr<Texture> outline;
        int outlinePixels = 0;
        long lastUsedFrame = 0;
    };

    TextRasterizer();
    ~TextRasterizer();
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    /// False when SDL_ttf or the fonts are missing (texts are then skipped).
    bool ready() const { return ready_; }
    /// The font file fontconfig chose ("" without fonts).
    const std::string& fontFile(bool bold) const { return bold ? boldPath_ : regularPath_; }
    /// The rendered line (cached), or null for an empty text or without fonts.
    const Line* line(const std::string& text, int pixelSize, bool bold, bool withOutline);
    /// Drops lines not used for `frames` frames; call once per frame.
    void endFrame(long frames = 120);
    /// How many font faces are open now (at most four).
    int openFaces() const;

private:
    /// One open face of a font file and the size and outline it is set to now.
    struct Face {
        TTF_Font* font = nullptr;
        int pixelSize = 0;
        int outline = 0;
        bool failed = false;  ///< the file could not be opened: not tried again
    };
    /// The face of a style (bold, and fill or outline), set to pixelSize and outline.
    TTF_Font* font(int pixelSize, bool bold, int outline);
    static std::shared_ptr<Texture> toTexture(void* surface, const std::string& name);

    bool ready_ = false;
    std::string regularPath_;
    std::string boldPath_;
    Face faces_[2][2];  ///< [bold][outlined]
    std::map<std::tuple<std::string, int, bool, bool>, Line> lines_;
    long frame_ = 0;
};

}  // namespace sp
