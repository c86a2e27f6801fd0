#pragma once
// The browser build's text rasteriser, under the desktop one's name so that the GL 3 renderer's
// files compile unchanged (this folder comes first on the browser build's include path). It draws
// with stb_truetype from the DejaVu fonts embedded in the page's WebAssembly file.
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/render/Texture.h"

namespace sp {

/// Turns lines of text into white coverage textures and keeps recent ones, like the desktop one:
/// the renderer tints them, so a colour change costs nothing.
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

    /// False when the fonts could not be read (texts are then skipped).
    bool ready() const { return ready_; }
    const std::string& fontFile(bool bold) const { return bold ? boldPath_ : regularPath_; }
    /// The rendered line (cached), or null for an empty text or without fonts.
    const Line* line(const std::string& text, int pixelSize, bool bold, bool withOutline);
    /// Drops lines not used for `frames` frames; call once per frame.
    void endFrame(long frames = 120);

private:
    struct Face;
    /// Coverage of a line (rows top-down), its size.
    std::vector<std::uint8_t> render(const std::string& text, int pixelSize, bool bold, int& width, int& height) const;

    bool ready_ = false;
    std::string regularPath_;
    std::string boldPath_;
    std::unique_ptr<Face> regular_;
    std::unique_ptr<Face> bold_;
    std::map<std::tuple<std::string, int, bool, bool>, Line> lines_;
    long frame_ = 0;
};

}  // namespace sp
