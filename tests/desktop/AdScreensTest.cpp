// The ads' views drawn over the real game with real GL (SDL's offscreen driver): the banner strip
// at the bottom clear of the HUD buttons, and an open interstitial over everything. With
// SUNPETAL_DOCS_DIR set, the two frames are also written there as PNG files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>


#include "ads/OVAdBridge.h"
#include "app/GameSession.h"
#include "engine/ads_sdk/AdNetwork.h"
#include "engine/ads_sdk/AdScreen.h"
#include "engine/platform/sdl2/DesktopWindow.h"
#include "engine/platform/gl3/GlRenderer.h"
#include "engine/render/RenderExtractor.h"
#include "engine/render/RenderList.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiCanvas.h"
#include "desktop/PngImage.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

using sp::test::Image;
using sp::test::load;

/// Share of the pixels in a screen rectangle (origin bottom-left) that are near a colour.
double shareNear(const Image& img, ScreenRect r, glm::vec3 colour) {
    int near = 0, all = 0;
    for (int y = static_cast<int>(r.y) + 1; y < static_cast<int>(r.y + r.h) - 1; ++y)
        for (int x = static_cast<int>(r.x) + 1; x < static_cast<int>(r.x + r.w) - 1; ++x) {
            const unsigned char* p = img.at(x, img.h - 1 - y);
            const glm::vec3 c(p[0] / 255.f, p[1] / 255.f, p[2] / 255.f);
            ++all;
            if (glm::length(c - colour) < 0.08f) ++near;
        }
    return all ? static_cast<double>(near) / all : 0.0;
}

TEST(AdScreens, TheBannerLiesBelowTheHudButtonsAndAnOpenInterstitialCoversTheGame) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    DesktopWindow::Options wo;
    wo.hidden = true;
    wo.vsync = false;
    std::string error;
    auto window = DesktopWindow::open(wo, &error);
    if (!window) GTEST_SKIP() << "no GL: " << error;
    GlRenderer renderer;
    ASSERT_TRUE(renderer.init(&error)) << error;

    Log::setEcho(false);
    const auto dir = test::makeTempDir();
    GameSession::Setup setup;
    setup.savePath = (dir / "save.db").string();
    setup.seed = 1;
    setup.ads.startWithoutBackend = true;
    setup.ads.network.banner.latencySeconds = 0.2;
    GameSession session(setup);
    const glm::ivec2 viewport = window->drawableSize();
    session.input().setScreenSize(glm::vec2(viewport));
    RenderExtractor extractor;
    extractor.addContributor([&session](World&, RenderList& list) { session.adScreen().draw(list); });
    RenderList list;
    auto frame = [&](const std::string& png) {
        extractor.extract(session.world(), viewport, list);
        renderer.draw(list, viewport);
        ASSERT_TRUE(renderer.saveScreenshot(png, viewport));
        if (const char* docs = std::getenv("SUNPETAL_DOCS_DIR"))
            std::filesystem::copy_file(png, std::filesystem::path(docs) / std::filesystem::path(png).filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    };
    for (int i = 0; i < 90; ++i) session.step(1.f / 60.f);

    // The banner strip along the bottom edge, full width, and no HUD button reaches into it.
    const ScreenRect banner = session.adScreen().bannerRect();
    ASSERT_GT(banner.h, 0.f);
    EXPECT_EQ(banner.y, 0.f);
    EXPECT_EQ(banner.w, static_cast<float>(viewport.x));
    auto* canvas = session.world().findFirst<UiCanvas>();
    ASSERT_NE(canvas, nullptr);
    int buttons = 0;
    for (UiButtonElement* b : session.world().findAll<UiButtonElement>()) {
        glm::vec2 mn, mx;
        b->screenRect(canvas->scale(), mn, mx);
        EXPECT_GT(mn.y, session.adScreen().bannerReserve()) << b->object().name();
        ++buttons;
    }
    EXPECT_GE(buttons, 3);  // sound, reload, reward cash
    const std::string bannerPng = (dir / "ads-banner.png").string();
    frame(bannerPng);
    Image img;
    ASSERT_TRUE(load(bannerPng, img));
    EXPECT_GT(shareNear(img, banner, {0.97f, 0.97f, 0.99f}), 0.5) << "the banner strip";

    // A press on the banner is the banner's: the joystick does not start there.
    session.input().pushPointerDown({banner.w * 0.5f, banner.h * 0.5f});
    session.step(1.f / 60.f);
    EXPECT_FALSE(session.input().pointerHeld());
    session.input().pushPointerUp({banner.w * 0.5f, banner.h * 0.5f});
    session.step(1.f / 60.f);

    // An interstitial over everything.
    ORVETH::OV::OVAdBridge::instance->LoadAdNormal(0.f);
    for (int i = 0; i < 60; ++i) session.step(1.f / 60.f);
    ASSERT_TRUE(session.adScreen().fullScreenOpen());
    const std::string adPng = (dir / "ads-interstitial.png").string();
    frame(adPng);
    ASSERT_TRUE(load(adPng, img));
    const ScreenRect top{0.f, viewport.y * 0.85f, viewport.x * 0.5f, viewport.y * 0.14f};
    EXPECT_GT(shareNear(img, top, {0.07f, 0.08f, 0.12f}), 0.9) << "the dark cover over the HUD";
    EXPECT_EQ(session.world().timeScale(), 0.f);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sp
