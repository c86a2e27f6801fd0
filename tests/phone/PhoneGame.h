#pragma once
// The shipped game in a real SDL window with a real GL renderer, driven like the windowed game:
// SDL events (pushed by the test into SDL's queue: fingers, focus, minimising) go through the
// desktop window and the desktop input bridge into the session. Runs on SDL's offscreen driver.

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/GameIdentity.h"
#include "app/GameSession.h"
#include "engine/ads_sdk/AdScreen.h"
#include "engine/platform/sdl2/DesktopWindow.h"
#include "engine/platform/gl3/GlRenderer.h"
#include "engine/render/PngWriter.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderExtractor.h"
#include "engine/render/RenderList.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiElement.h"

namespace sp::test {

/// A phone screen: size in pixels, density, notch at the top.
struct Screen {
    int width = 540, height = 960;
    float dpi = 0.f;
    float notch = 0.f;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

class PhoneGame {
public:
    /// Opens the window and starts the game on `save` ("" = in memory); false (and `error`)
    /// when no GL context can be made.
    bool open(const Screen& screen, const std::string& save, uint64_t seed, AudioDevice* audio = nullptr,
              bool gles = false) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        screen_ = screen;
        DesktopWindow::Options o;
        o.width = screen.width;
        o.height = screen.height;
        o.vsync = false;
        o.hidden = true;
        o.gles = gles;
        window_ = DesktopWindow::open(o, &error);
        if (!window_) return false;
        renderer_ = std::make_unique<GlRenderer>();
        if (!renderer_->init(&error)) return false;
        GameSession::Setup setup;
        setup.savePath = save;
        setup.seed = seed;
        setup.audio = audio;
        // The ads start at once (no backend here) and the banner shows within the first frames.
        setup.ads.startWithoutBackend = true;
        setup.ads.network.banner.latencySeconds = 0.2;
        session_ = std::make_unique<GameSession>(setup);
        session_->input().setScreenSize(glm::vec2(window_->drawableSize()));
        session_->input().setScreenDpi(screen.dpi);
        SafeInsets insets;
        insets.top = screen.notch;
        session_->input().setSafeInsets(insets);
        GameSession* s = session_.get();
        extractor_.setNoticeSource([this] { return GameSession::saveNotice(session_->world()); });
        extractor_.addContributor([s](World&, RenderList& list) {
            s->adScreen().draw(list);  // the ads' views lie above the game's HUD
        });
        return true;
    }

    ~PhoneGame() {
        session_.reset();
        renderer_.reset();
        window_.reset();
    }

    /// One frame of the windowed game: the window's events through the bridge, a 1/60 s step
    /// unless in the background, and (when asked) the frame drawn.
    void frame(bool draw = false) {
        session_->handleWindowEvents(window_->pollEvents());
        if (!session_->world().paused()) session_->step(1.f / 60.f);
        if (draw) {
            viewport_ = window_->drawableSize();
            extractor_.extract(session_->world(), viewport_, list_);
            renderer_->draw(list_, viewport_);
        }
    }
    void frames(int n, bool draw = false) {
        for (int i = 0; i < n; ++i) frame(draw && i == n - 1);
    }

    /// Puts a finger event into SDL's queue; `pixels` from the bottom-left like the engine's.
    void finger(Uint32 type, SDL_FingerID id, glm::vec2 pixels) {
        const glm::ivec2 d = window_->drawableSize();
        SDL_Event e{};
        e.type = type;
        e.tfinger.timestamp = SDL_GetTicks();
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = pixels.x / static_cast<float>(d.x);
        e.tfinger.y = 1.f - pixels.y / static_cast<float>(d.y);
        e.tfinger.pressure = 1.f;
        SDL_PushEvent(&e);
    }
    /// Puts a window event (focus lost, minimised, restored...) into SDL's queue.
    static void windowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    }
    static void appEvent(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }

    /// Writes the last drawn frame (rows `fromTop` to `fromTop + rows`, all when rows is 0),
    /// at half size when `half` (2 x 2 pixels averaged; keeps the big screens' pictures small).
    bool screenshot(const std::string& path, int fromTop = 0, int rows = 0, bool half = false) {
        std::vector<std::uint8_t> px = renderer_->readPixels(viewport_);
        if (rows <= 0) rows = viewport_.y - fromTop;
        const int w = viewport_.x;
        const std::size_t stride = static_cast<std::size_t>(w) * 4;
        std::vector<std::uint8_t> part(px.begin() + static_cast<std::ptrdiff_t>(stride * fromTop),
                                       px.begin() + static_cast<std::ptrdiff_t>(stride * (fromTop + rows)));
        if (!half) return PngWriter::write(path, w, rows, part);
        const int hw = w / 2, hh = rows / 2;
        std::vector<std::uint8_t> small(static_cast<std::size_t>(hw) * hh * 4);
        for (int y = 0; y < hh; ++y)
            for (int x = 0; x < hw; ++x)
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int xx, int yy) { return static_cast<int>(part[(static_cast<std::size_t>(yy) * w + xx) * 4 + c]); };
                    const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                    small[(static_cast<std::size_t>(y) * hw + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
        return PngWriter::write(path, hw, hh, small);
    }

    GameSession& session() { return *session_; }
    World& world() { return session_->world(); }
    DesktopWindow& window() { return *window_; }
    GlRenderer& renderer() { return *renderer_; }
    const RenderList& list() const { return list_; }
    glm::ivec2 viewport() const { return viewport_; }
    const Screen& screen() const { return screen_; }

    UiCanvas& canvas() { return *world().findFirst<UiCanvas>(); }
    /// An element's on-screen rectangle by its object's name.
    ScreenRect rectOf(const std::string& name) {
        SceneObject* o = world().findObject(name);
        UiElement* e = o ? o->getComponent<UiElement>() : nullptr;
        if (!e) return {};
        glm::vec2 mn, mx;
        e->screenRect(canvas().scale(), mn, mx);
        return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
    }
    /// Where the renderer drew a text in the last frame.
    bool textBox(const std::string& text, ScreenRect& out) const {
        for (const auto& b : renderer_->uiTextBoxes())
            if (b.text == text) {
                out = b.rect;
                return true;
            }
        return false;
    }

    std::string error;

private:
    Screen screen_;
    std::unique_ptr<DesktopWindow> window_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<GameSession> session_;
    RenderExtractor extractor_;
    RenderList list_;
    glm::ivec2 viewport_{0};
};

inline bool inside(const ScreenRect& inner, const ScreenRect& outer, float slack = 0.f) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.x + inner.w <= outer.x + outer.w + slack &&
           inner.y + inner.h <= outer.y + outer.h + slack;
}
inline bool overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
inline std::string str(const ScreenRect& r) {
    return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + " " + std::to_string(r.w) + " x " +
           std::to_string(r.h) + "]";
}

/// Where the test's pictures go: $SUNPETAL_SHOT_DIR (the docs folder when refreshing them),
/// else nowhere.
inline std::string shotPath(const std::string& file) {
    const char* dir = std::getenv("SUNPETAL_SHOT_DIR");
    if (!dir || !*dir) return "";
    return (std::filesystem::path(dir) / file).string();
}

}  // namespace sp::test
