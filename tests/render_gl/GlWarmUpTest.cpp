// The renderer's warm-up frame (GlRenderer::warmUp): it leaves no trace in the next frame, and
// texts can be measured on another thread while it draws, as the game does at its start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/platform/gl3/GlRenderer.h"
#include "engine/platform/sdl2/DesktopWindow.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/GeneratedTextures.h"
#include "engine/text/UiFonts.h"
#include "engine/ui/TextMetrics.h"

namespace sp {
namespace {

constexpr int kWarmW = 160, kWarmH = 120;

class GlWarmUp : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        DesktopWindow::Options o;
        o.width = kWarmW;
        o.height = kWarmH;
        o.vsync = false;
        o.hidden = true;
        const char* api = std::getenv("SUNPETAL_GL_API");
        o.gles = api && std::string(api) == "gles";
        std::string error;
        window_ = DesktopWindow::open(o, &error);
        if (!window_) GTEST_SKIP() << "no GL: " << error;
    }

    // Every kind of thing a frame draws: lit and unlit meshes with and without a picture, a
    // see-through one, a shadow, a picture board, a panel, a picture and a text on screen.
    static RenderList frame(glm::ivec2 size, const std::shared_ptr<Texture>& picture) {
        RenderList l;
        l.clearColor = {0.2f, 0.3f, 0.4f, 1.0f};
        l.camera.setViewport(size.x, size.y);
        l.camera.setPosition({0, 1, -6});
        l.camera.setPitchYaw(10, 0);
        const struct {
            float x;
            bool textured;
            float alpha;
            float emissive;
        } meshes[] = {{-2.0f, false, 1.0f, 0.0f}, {-0.7f, true, 1.0f, 1.0f}, {0.7f, false, 0.5f, 0.0f},
                      {2.0f, true, 1.0f, 0.0f}};
        for (const auto& c : meshes) {
            MeshInstance m;
            m.mesh = BuiltinMeshes::cube();
            m.world = glm::translate(glm::mat4(1.0f), {c.x, 0.0f, 0.0f});
            m.material.color = {0.9f, 0.4f, 0.2f, c.alpha};
            m.material.emissive = c.emissive;
            if (c.textured) m.material.texture = picture;
            l.meshes.push_back(m);
        }
        l.shadows.push_back(BlobShadow{{0, -0.5f, 0}, 1.0f, 0.5f});
        Billboard board;
        board.position = {0, 1.5f, 0};
        board.texture = picture;
        l.billboards.push_back(board);
        const float w = static_cast<float>(size.x);
        l.addUi(UiPanel{{4, 4, w - 8, 20}, {1, 1, 0, 0.8f}, 6});
        l.addUi(UiImage{{8, 30, 24, 24}, picture, {1, 1, 1, 1}});
        UiText t;
        t.text = "Warm";
        t.position = {w * 0.5f, 14};
        t.pixelSize = 16;
        l.addUi(t);
        return l;
    }

    std::unique_ptr<DesktopWindow> window_;
};

TEST_F(GlWarmUp, TheNextFrameIsTheSameAsWithoutTheWarmUp) {
    const glm::ivec2 size = window_->drawableSize();
    const auto picture = GeneratedTextures::floorTiles(64);
    std::vector<std::uint8_t> plain, warmed;
    {
        GlRenderer r;
        std::string error;
        ASSERT_TRUE(r.init(&error)) << error;
        r.draw(frame(size, picture), size);
        plain = r.readPixels(size);
    }
    {
        GlRenderer r;
        std::string error;
        ASSERT_TRUE(r.init(&error)) << error;
        r.warmUp(size);
        r.draw(frame(size, picture), size);
        warmed = r.readPixels(size);
    }
    ASSERT_EQ(plain.size(), warmed.size());
    int differing = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) differing += plain[i] != warmed[i];
    EXPECT_EQ(differing, 0);
    // And the frame is not just the clear colour: the warm-up did not leave a state behind that
    // hides the scene.
    int unlike = 0;
    for (std::size_t i = 0; i + 3 < warmed.size(); i += 4)
        unlike += warmed[i] != plain[0] || warmed[i + 1] != plain[1] || warmed[i + 2] != plain[2];
    EXPECT_GT(unlike, kWarmW * kWarmH / 10);
}

TEST_F(GlWarmUp, TextsAreMeasuredOnAnotherThreadMeanwhile) {
    const glm::ivec2 size = window_->drawableSize();
    GlRenderer r;
    std::string error;
    ASSERT_TRUE(r.init(&error)) << error;
    // The UI fonts as the game loads them; layout measures with them while the warm-up draws.
    UiFonts::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    const std::vector<std::string> texts = {"Sunpetal", "Diner 123", "+300", "Hire a waiter"};
    std::vector<float> alone;
    for (const auto& t : texts) alone.push_back(TextMetrics::width(t, 24, true, true));
    std::vector<float> meanwhile;
    std::thread measuring([&] {
        for (const auto& t : texts) meanwhile.push_back(TextMetrics::width(t, 24, true, true));
    });
    r.warmUp(size);
    measuring.join();
    ASSERT_EQ(meanwhile.size(), alone.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_GT(alone[i], 0.0f) << texts[i];
        EXPECT_EQ(meanwhile[i], alone[i]) << texts[i];
    }
}

}  // namespace
}  // namespace sp
