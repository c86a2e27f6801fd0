/*
 * Renders lines of text to white textures and caches them by text, clamped size, weight and
 * outline. line() returns a cached entry or shapes, rasterizes and stores a new one, stamping it
 * with the current frame. endFrame() advances that frame count and drops entries left unused too
 * long.
 */
#include "engine/render/TextLineCache.h"

#include <cstdint>
#include <vector>

#include "engine/text/FontFace.h"
#include "engine/text/TextRasterizer.h"
#include "engine/text/TextShaper.h"
#include "engine/text/UiFonts.h"

namespace sp {
namespace {

std::shared_ptr<Texture> toTexture(const CoverageBitmap& c, const std::string& name) {
    auto tex = std::make_shared<Texture>(name, c.width, c.height, glm::u8vec4(255, 255, 255, 0));
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // Texture rows go bottom-up; the coverage rows top-down.
            tex->setPixel(x, c.height - 1 - y, {255, 255, 255, c.alpha[static_cast<std::size_t>(y) * c.width + x]});
        }
    }
    // setPixel() does not bump the revision, so the batch is announced once here.
    tex->markChanged();
    return tex;
}

}  // namespace

const TextLineCache::Line* TextLineCache::line(const std::string& text, int pixelSize, bool bold, bool withOutline) {
    const FontFace* face = UiFonts::face(bold);
    if (!face || text.empty()) return nullptr;
    // Clamped before the key is built, so sizes that clamp to the same value share one entry.
    pixelSize = TextShaper::clampPixelSize(pixelSize);
    const auto key = std::make_tuple(text, pixelSize, bold, withOutline);
    auto it = lines_.find(key);
    if (it != lines_.end()) {
        it->second.lastUsedFrame = frame_;
        // Map entries do not move when others are added, so the pointer holds until endFrame()
        // drops this line.
        return &it->second;
    }
    const CoverageBitmap fill = TextRasterizer::fill(*face, TextShaper::shape(*face, text, pixelSize));
    if (fill.width <= 0 || fill.height <= 0) return nullptr;
    Line line;
    line.fill = toTexture(fill, text);
    if (withOutline) {
        line.outlinePixels = TextShaper::outlinePixels(pixelSize);
        // The outline is made from the fill's coverage, so both masks match.
        line.outline = toTexture(TextRasterizer::outline(fill, line.outlinePixels), text + " outline");
    }
    line.lastUsedFrame = frame_;
    return &lines_.emplace(key, std::move(line)).first->second;
}

void TextLineCache::endFrame(long frames) {
    ++frame_;
    // With frames = 120, a line last used in frame 10 survives frame 130 and goes in frame 131.
    std::erase_if(lines_, [&](const auto& entry) { return frame_ - entry.second.lastUsedFrame > frames; });
}

}  // namespace sp
