#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/platform/sdl2/DesktopWindow.h"
#include "engine/platform/gl3/GlRenderer.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/GeneratedTextures.h"
#include "engine/render/RenderListArranger.h"
#include "engine/text/UiFonts.h"
#include "restaurant/art/UiImages.h"

namespace sp {
namespace {

constexpr int kW = 320, kH = 240;

// The same tests run on a desktop OpenGL 3.3 core context and on an OpenGL ES 3.0 context
// (SUNPETAL_GL_API=gles), the phone's API.
bool wantGles() {
    const char* api = std::getenv("SUNPETAL_GL_API");
    return api && std::string(api) == "gles";
}

class RenderGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The texts are drawn with the UI fonts, as in the game.
        UiFonts::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        DesktopWindow::Options o;
        o.width = kW;
        o.height = kH;
        o.vsync = false;
        o.hidden = true;
        o.gles = wantGles();
        std::string error;
        window_ = DesktopWindow::open(o, &error).release();
        if (!window_) {
            skipReason_ = new std::string("no GL: " + error);
            return;
        }
        renderer_ = new GlRenderer();
        if (!renderer_->init(&error)) skipReason_ = new std::string(error);
    }
    static void TearDownTestSuite() {
        delete renderer_;
        delete window_;
        delete skipReason_;
        renderer_ = nullptr;
        window_ = nullptr;
        skipReason_ = nullptr;
    }
    void SetUp() override {
        if (skipReason_) GTEST_SKIP() << *skipReason_;
    }

    // Blue background, an unlit red cube on the left, an unlit green cube on the right, a yellow
    // panel along the top and a white line of text in the lower middle.
    static RenderList sampleList(glm::ivec2 size) {
        RenderList l;
        l.clearColor = {0.1f, 0.2f, 0.9f, 1.0f};
        l.camera.setViewport(size.x, size.y);
        l.camera.setPosition({0, 0, -6});
        l.camera.setPitchYaw(0, 0);  // looking along +z: +x is right on screen
        for (float x : {-1.6f, 1.6f}) {
            MeshInstance m;
            m.mesh = BuiltinMeshes::cube();
            m.world = glm::scale(glm::translate(glm::mat4(1.0f), {x, 0.2f, 0}), glm::vec3(1.6f));
            m.material.color = x < 0 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 1, 0, 1);
            m.material.emissive = 1.0f;
            l.meshes.push_back(m);
        }
        const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
        l.addUi(UiPanel{{0, h - 30, w, 30}, {1, 1, 0, 1}, 6});
        UiText t;
        t.text = "Sunpetal";
        t.position = {w * 0.5f, 40};
        t.pixelSize = 28;
        t.color = {1, 1, 1, 1};
        l.addUi(t);
        RenderListArranger().arrange(l);  // places the text
        return l;
    }

    static glm::ivec3 at(const std::vector<std::uint8_t>& px, int w, int x, int yFromTop) {
        const std::size_t i = (static_cast<std::size_t>(yFromTop) * w + x) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }

    static DesktopWindow* window_;
    static GlRenderer* renderer_;
    static std::string* skipReason_;
};

DesktopWindow* RenderGl::window_ = nullptr;
GlRenderer* RenderGl::renderer_ = nullptr;
std::string* RenderGl::skipReason_ = nullptr;

TEST_F(RenderGl, TheContextIsTheKindAskedFor) {
    EXPECT_EQ(window_->gles(), wantGles());
    EXPECT_EQ(renderer_->gles(), wantGles()) << window_->glRenderer();
}

TEST_F(RenderGl, SampleFrameShowsEachPartInItsRegion) {
    const glm::ivec2 size = window_->drawableSize();
    renderer_->draw(sampleList(size), size);
    const auto px = renderer_->readPixels(size);
    const int w = size.x, h = size.y;
    const glm::ivec3 left = at(px, w, w / 4, h / 2), right = at(px, w, w * 3 / 4, h / 2);
    const glm::ivec3 top = at(px, w, w / 2, 10), background = at(px, w, w / 2, h / 2);
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.g, 60);
    EXPECT_GT(right.g, 200);
    EXPECT_LT(right.r, 60);
    EXPECT_GT(top.r, 200);
    EXPECT_GT(top.g, 200);
    EXPECT_LT(top.b, 60);
    EXPECT_GT(background.b, 180);
    EXPECT_LT(background.r, 60);
    // The text: some near-white pixels around its anchor.
    int white = 0;
    for (int y = h - 60; y < h - 20; ++y)
        for (int x = w / 2 - 60; x < w / 2 + 60; ++x) {
            const glm::ivec3 c = at(px, w, x, y);
            white += c.r > 200 && c.g > 200 && c.b > 200;
        }
    EXPECT_GT(white, 30);
    EXPECT_GE(renderer_->stats().meshInstances, 2);
}

// Texts share one atlas texture. More distinct texts than the atlas holds at once, and one line
// bigger than the whole atlas, still all appear (the atlas starts afresh; the big one gets its
// own texture).
TEST_F(RenderGl, ManyTextsAndAnOversizedOneAreAllDrawn) {
    const glm::ivec2 size = window_->drawableSize();
    for (int frame = 0; frame < 3; ++frame) {
        RenderList l;
        l.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
        l.camera.setViewport(size.x, size.y);
        // Different texts every frame so that the atlas fills up.
        for (int i = 0; i < 80; ++i) {
            UiText t;
            t.text = "Line " + std::to_string(frame * 100 + i) + " of many texts";
            t.pixelSize = 40.0f;
            t.position = {-1000.0f, -1000.0f};  // off screen: only the atlas is exercised
            l.addUi(t);
        }
        UiText marker;
        marker.text = "W";
        marker.pixelSize = 30.0f;
        marker.position = {40.0f, 40.0f};
        l.addUi(marker);
        UiText big;
        big.text = "an enormous line of text, far wider than the atlas";
        big.pixelSize = 200.0f;
        big.align = TextAlign::Left;
        big.position = {static_cast<float>(size.x) * 0.5f, static_cast<float>(size.y) * 0.5f};
        l.addUi(big);
        RenderListArranger().arrange(l);
        renderer_->draw(l, size);
    }
    const auto px = renderer_->readPixels(size);
    auto whiteIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const glm::ivec3 c = at(px, size.x, x, y);
                n += c.r > 200 && c.g > 200 && c.b > 200;
            }
        return n;
    };
    // Rows of readPixels go from the top: the marker sits near the bottom-left corner.
    EXPECT_GT(whiteIn(20, size.y - 60, 70, size.y - 20), 10);
    EXPECT_GT(whiteIn(size.x / 2, size.y / 2 - 60, size.x, size.y / 2 + 60), 200);
}

TEST_F(RenderGl, ScreenshotPngIsUprightAndNotBlank) {
    const glm::ivec2 size = window_->drawableSize();
    renderer_->draw(sampleList(size), size);
    const auto dir = std::filesystem::temp_directory_path() / ("render-gl-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "frame.png").string();
    ASSERT_TRUE(renderer_->saveScreenshot(path, size));
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, size.x);
    EXPECT_EQ(h, size.y);
    std::vector<std::uint8_t> px(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    std::filesystem::remove_all(dir);
    // First rows of the file are the top of the screen: the yellow panel.
    const glm::ivec3 top = at(px, w, w / 2, 5), bottom = at(px, w, 5, h - 5);
    EXPECT_GT(top.r, 200);
    EXPECT_GT(top.g, 200);
    EXPECT_GT(bottom.b, 180);
}

TEST_F(RenderGl, RepeatWrapTilesATextureAndClampDoesNot) {
    // A quad filling the view whose coordinates run 0..2: with repeat both halves show the
    // texture's left column colour at their left edge; with clamp the right half is the edge colour.
    auto tex = std::make_shared<Texture>("Halves", 2, 1);
    tex->setPixel(0, 0, {255, 0, 0, 255});
    tex->setPixel(1, 0, {0, 0, 255, 255});
    tex->setSmooth(false);
    tex->markChanged();
    Mesh quad = BuiltinMeshes::makeQuad();
    quad.setUvs({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
    auto mesh = std::make_shared<const Mesh>(quad);
    const glm::ivec2 size = window_->drawableSize();
    auto frame = [&](WrapMode mode) {
        tex->setWrapMode(mode);
        RenderList l;
        l.camera.setViewport(size.x, size.y);
        l.camera.setPosition({0, 5, 0});
        l.camera.setPitchYaw(90, 0);  // straight down; screen up is +z, right is +x
        MeshInstance m;
        m.mesh = mesh;
        m.world = glm::scale(glm::mat4(1.0f), glm::vec3(20, 1, 20));
        m.material.texture = tex;
        m.material.emissive = 1.0f;
        l.meshes.push_back(m);
        renderer_->draw(l, size);
        return renderer_->readPixels(size);
    };
    const int w = size.x, y = size.y / 2;
    // The visible part of the quad spans a small middle band of u: sample just right of centre.
    auto repeat = frame(WrapMode::Repeat);
    auto clamp = frame(WrapMode::Clamp);
    // Centre of the quad is u = 1: with repeat it starts the texture again (red); with clamp the
    // right half stays at the last texel (blue).
    const glm::ivec3 r = at(repeat, w, w / 2 + 3, y), c = at(clamp, w, w / 2 + 3, y);
    EXPECT_GT(r.r, 200) << "repeat";
    EXPECT_GT(c.b, 200) << "clamp";
}

}  // namespace
}  // namespace sp
