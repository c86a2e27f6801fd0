// A headless run and a windowed run (real SDL window, real GL) of the same seeded game lay the
// HUD's texts out in the same boxes: the canvas's text elements sit in the same rectangles, the
// engine places every line of the frame's draw data in the same box, and the renderer draws each
// line exactly there, as wide as layout measured it. Both runs measure with the engine's text
// component; nothing of the window feeds the layout.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/GameIdentity.h"
#include "app/GameSession.h"
#include "engine/core/Log.h"
#include "engine/ads_sdk/AdScreen.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/gl3/GlRenderer.h"
#include "engine/platform/sdl2/DesktopWindow.h"
#include "engine/render/MainCamera.h"
#include "engine/render/RenderExtractor.h"
#include "engine/render/RenderList.h"
#include "engine/text/TextShaper.h"
#include "engine/text/UiFonts.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiTextElement.h"

namespace sp {
namespace {

struct Screen {
    int width, height;
    float dpi, notch;
};

/// One HUD text: its text and its rectangle in pixels.
struct Box {
    std::string text;
    ScreenRect rect;
};

std::string str(const std::vector<Box>& boxes) {
    std::ostringstream o;
    for (const Box& b : boxes)
        o << "  \"" << b.text << "\" [" << b.rect.x << ", " << b.rect.y << " " << b.rect.w << " x " << b.rect.h << "]\n";
    return o.str();
}

bool same(const std::vector<Box>& a, const std::vector<Box>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const ScreenRect &p = a[i].rect, &q = b[i].rect;
        if (a[i].text != b[i].text || p.x != q.x || p.y != q.y || p.w != q.w || p.h != q.h) return false;
    }
    return true;
}

/// The game as both runs set it up: seeded, the bot playing, the ads up at once.
GameSession::Setup setupFor(uint64_t seed) {
    GameSession::Setup setup;
    setup.seed = seed;
    setup.autoplay = true;
    setup.ads.startWithoutBackend = true;
    return setup;
}

/// One run's HUD after `frames` frames: the canvas's text elements, and the frame's text lines
/// as the engine placed them (outline included, as a renderer reports what it drew).
struct Hud {
    std::vector<Box> elements;
    std::vector<Box> lines;
};

class GameRun {
public:
    GameRun(uint64_t seed, const Screen& s, glm::ivec2 viewport) : session_(setupFor(seed)), viewport_(viewport) {
        session_.input().setScreenSize(glm::vec2(viewport));
        session_.input().setScreenDpi(s.dpi);
        SafeInsets insets;
        insets.top = s.notch;
        session_.input().setSafeInsets(insets);
        GameSession* session = &session_;
        extractor_.setNoticeSource([session] { return GameSession::saveNotice(session->world()); });
        GameSession* game = &session_;
        extractor_.addContributor([game](World&, RenderList& list) { game->adScreen().draw(list); });
    }
    /// One frame; the camera sees the screen's size in both runs (the HUD's lines give way to
    /// what the camera shows).
    void step() {
        if (MainCamera* cam = MainCamera::findMain(session_.world())) cam->setViewport(viewport_);
        session_.step(1.f / 60.f);
    }
    const RenderList& extract() {
        extractor_.extract(session_.world(), viewport_, list_);
        return list_;
    }
    Hud hud() {
        Hud h;
        const UiCanvas* canvas = session_.world().findFirst<UiCanvas>();
        for (UiElement* e : canvas->elementsInOrder()) {
            auto* t = dynamic_cast<UiTextElement*>(e);
            if (!t || t->text.empty()) continue;
            glm::vec2 mn, mx;
            e->screenRect(canvas->scale(), mn, mx);
            h.elements.push_back({t->object().name() + ": " + t->text, {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}});
        }
        for (const UiItem& item : extract().ui) {
            const auto* t = std::get_if<UiText>(&item);
            if (!t || t->text.empty()) continue;
            ScreenRect r = t->box;
            if (t->outlineColor.a > 0.f) {
                const float o = static_cast<float>(TextShaper::outlinePixels(static_cast<int>(std::lround(t->pixelSize))));
                r = {r.x - o, r.y - o, r.w + 2 * o, r.h + 2 * o};
            }
            h.lines.push_back({t->text, r});
        }
        return h;
    }

private:
    GameSession session_;
    glm::ivec2 viewport_;
    RenderExtractor extractor_;
    RenderList list_;
};

class HudTextLayout : public ::testing::TestWithParam<Screen> {};

TEST_P(HudTextLayout, HeadlessAndWindowedRunsLayTheHudTextsOutAlike) {
    const Screen s = GetParam();
    Log::setEcho(false);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    DesktopWindow::Options o;
    o.width = s.width;
    o.height = s.height;
    o.vsync = false;
    o.hidden = true;
    std::string error;
    auto window = DesktopWindow::open(o, &error);
    if (!window) GTEST_SKIP() << "no window: " << error;
    GlRenderer renderer;
    if (!renderer.init(&error)) GTEST_SKIP() << "no GL: " << error;
    // Both runs get the window's real size (a display may hand out another than asked).
    const glm::ivec2 viewport = window->drawableSize();

    const uint64_t seed = 3;
    constexpr int kFrames = 60 * 25;
    Hud headless, windowed;
    {
        GameRun run(seed, s, viewport);
        for (int f = 0; f < kFrames; ++f) run.step();
        headless = run.hud();
    }
    ASSERT_NE(UiFonts::face(true), nullptr) << "the session loads the UI font";
    {
        GameRun run(seed, s, viewport);
        // The windowed game draws as it goes (every frame here would only cost time: every 30th).
        for (int f = 0; f < kFrames; ++f) {
            window->pollEvents();
            run.step();
            if (f % 30 == 29) renderer.draw(run.extract(), viewport);
        }
        windowed = run.hud();
        renderer.draw(run.extract(), viewport);
        std::vector<Box> drawn;
        for (const GlRenderer::TextBox& b : renderer.uiTextBoxes()) drawn.push_back({b.text, b.rect});
        // What the renderer drew is where the engine placed it, as wide as it measured it.
        EXPECT_TRUE(same(drawn, windowed.lines)) << "drawn:\n" << str(drawn) << "placed:\n" << str(windowed.lines);
    }
    EXPECT_GE(headless.elements.size(), 3u) << str(headless.elements);
    EXPECT_GE(headless.lines.size(), 3u) << str(headless.lines);
    EXPECT_TRUE(same(headless.elements, windowed.elements))
        << "headless:\n" << str(headless.elements) << "windowed:\n" << str(windowed.elements);
    EXPECT_TRUE(same(headless.lines, windowed.lines))
        << "headless:\n" << str(headless.lines) << "windowed:\n" << str(windowed.lines);
}

INSTANTIATE_TEST_SUITE_P(Screens, HudTextLayout,
                         ::testing::Values(Screen{540, 960, 0.f, 0.f}, Screen{1080, 2400, 420.f, 110.f},
                                           Screen{1280, 720, 320.f, 0.f}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace sp
