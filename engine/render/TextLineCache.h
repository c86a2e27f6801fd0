#pragma once
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/render/Texture.h"

namespace sp {

/// Lines of UI text as white coverage textures, drawn by the engine's text component with the UI
/// fonts (UiFonts) and kept while they are used. A renderer tints them, so a colour change costs
/// nothing. A line's fill is exactly as wide as TextMetrics measures it.
class TextLineCache {
public:
    /// One rendered line: white glyphs, and (when asked) a wider white outline mask. The fill
    /// sits `outlinePixels` in from the outline's lower-left corner.
    struct Line {
        std::shared_ptr<Texture> fill;
        std::shared_ptr<Texture> outline;
        int outlinePixels = 0;
        long lastUsedFrame = 0;
    };

    /// The rendered line (cached), or null for an empty text or without fonts.
    const Line* line(const std::string& text, int pixelSize, bool bold, bool withOutline);
    /// Drops lines not used for `frames` frames; call once per frame.
    void endFrame(long frames = 120);
    std::size_t size() const { return lines_.size(); }

private:
    std::map<std::tuple<std::string, int, bool, bool>, Line> lines_;
    long frame_ = 0;
};

}  // namespace sp
