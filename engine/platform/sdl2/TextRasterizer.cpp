#include "engine/platform/sdl2/TextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace sp {
namespace {

// The file of the installed font that fontconfig picks for family and weight ("" when none).
std::string findFont(FcConfig* config, const char* family, int weight) {
    std::string path;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return path;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

}  // namespace

TextRasterizer::TextRasterizer() {
    // The HUD's look is made for DejaVu Sans; fontconfig falls back to the closest sans-serif
    // font installed when it is missing.
    // A configuration of our own, released with the rasterizer (the library's global one lives
    // until the process ends).
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        Log::error("fontconfig cannot start; texts are not drawn");
        return;
    }
    regularPath_ = findFont(config, "DejaVu Sans", FC_WEIGHT_REGULAR);
    boldPath_ = findFont(config, "DejaVu Sans", FC_WEIGHT_BOLD);
    FcConfigDestroy(config);
    // The HUD and the labels draw bold only: the regular face is opened only for a text that asks
    // for it, and either face stands in for a missing other (a phone package carries one font).
    if (boldPath_.empty()) boldPath_ = regularPath_;
    if (regularPath_.empty()) regularPath_ = boldPath_;
    if (regularPath_.empty()) {
        Log::error("fontconfig found no font for the HUD texts (install fonts-dejavu-core); texts are not drawn");
        return;
    }
    // SDL_ttf counts its initialisations: each rasterizer takes one and gives it back, so one
    // that ends leaves the library up for another still drawing.
    if (TTF_Init() != 0) {
        Log::error(std::string("SDL_ttf cannot start (") + TTF_GetError() + "); texts are not drawn");
        return;
    }
    ready_ = true;
}

TextRasterizer::~TextRasterizer() {
    lines_.clear();
    for (auto& style : faces_)
        for (Face& face : style)
            if (face.font) TTF_CloseFont(face.font);
    if (ready_) TTF_Quit();
}

TTF_Font* TextRasterizer::font(int pixelSize, bool bold, int outline) {
    // Fill and outline have faces of their own: a line drawn with both then changes neither
    // face's outline, and a size change (which empties the face's glyph cache) happens only when
    // the next line asks for another size.
    Face& face = faces_[bold ? 1 : 0][outline > 0 ? 1 : 0];
    if (face.failed) return nullptr;
    if (!face.font) {
        face.font = TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), pixelSize);
        if (!face.font) {
            face.failed = true;
            Log::error(std::string("the font ") + (bold ? boldPath_ : regularPath_) +
                       " cannot be opened (" + TTF_GetError() + "); its texts are not drawn");
            return nullptr;
        }
        TTF_SetFontHinting(face.font, TTF_HINTING_LIGHT);
        face.pixelSize = pixelSize;
    }
    if (face.pixelSize != pixelSize) {
        if (TTF_SetFontSize(face.font, pixelSize) != 0) return nullptr;
        face.pixelSize = pixelSize;
    }
    if (face.outline != outline) {
        TTF_SetFontOutline(face.font, outline);
        face.outline = outline;
    }
    return face.font;
}

int TextRasterizer::openFaces() const {
    int open = 0;
    for (const auto& style : faces_)
        for (const Face& face : style) open += face.font ? 1 : 0;
    return open;
}

std::shared_ptr<Texture> TextRasterizer::toTexture(void* surfacePtr, const std::string& name) {
    auto* src = static_cast<SDL_Surface*>(surfacePtr);
    SDL_Surface* s = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R, G, B, A
    if (!s) return nullptr;
    auto tex = std::make_shared<Texture>(name, s->w, s->h, glm::u8vec4(255, 255, 255, 0));
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            // Texture rows go bottom-up; the surface's go top-down.
            tex->setPixel(x, s->h - 1 - y, {255, 255, 255, row[x * 4 + 3]});
        }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    tex->markChanged();
    return tex;
}

const TextRasterizer::Line* TextRasterizer::line(const std::string& text, int pixelSize, bool bold,
                                                 bool withOutline) {
    if (!ready_ || text.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, 4, 400);
    const auto key = std::make_tuple(text, pixelSize, bold, withOutline);
    auto it = lines_.find(key);
    if (it != lines_.end()) {
        it->second.lastUsedFrame = frame_;
        return &it->second;
    }
    TTF_Font* f = font(pixelSize, bold, 0);
    if (!f) return nullptr;
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* fill = TTF_RenderUTF8_Blended(f, text.c_str(), white);
    if (!fill) return nullptr;
    Line line;
    line.fill = toTexture(fill, text);
    SDL_FreeSurface(fill);
    if (withOutline) {
        const int outline = std::max(1, pixelSize / 12);
        if (TTF_Font* of = font(pixelSize, bold, outline)) {
            if (SDL_Surface* os = TTF_RenderUTF8_Blended(of, text.c_str(), white)) {
                line.outline = toTexture(os, text + " outline");
                line.outlinePixels = outline;
                SDL_FreeSurface(os);
            }
        }
    }
    line.lastUsedFrame = frame_;
    if (!line.fill) return nullptr;
    auto [pos, inserted] = lines_.emplace(key, std::move(line));
    (void)inserted;
    return &pos->second;
}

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
