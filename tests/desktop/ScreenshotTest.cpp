#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>

#include "desktop/PngImage.h"
#include "support/TestWorld.h"

namespace {

using sp::test::Image;
using sp::test::load;

int run(const std::string& args) {
    // Real GL without a display: Xvfb when it is installed, else SDL's offscreen driver.
    const bool xvfb = std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
    std::string cmd = "SDL_AUDIODRIVER=dummy ";
    cmd += xvfb ? "xvfb-run -a -s '-screen 0 1280x1024x24' " : "SDL_VIDEODRIVER=offscreen ";
    cmd += std::string(SUNPETAL_BINARY) + " " + args + " >/dev/null 2>&1";
    const int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

/// Distinct colours (quantised to 4 bits per channel) in a region given in fractions of the image.
std::set<int> colours(const Image& img, float x0, float y0, float x1, float y1) {
    std::set<int> out;
    for (int y = static_cast<int>(y0 * img.h); y < static_cast<int>(y1 * img.h); y += 2)
        for (int x = static_cast<int>(x0 * img.w); x < static_cast<int>(x1 * img.w); x += 2) {
            const unsigned char* p = img.at(x, y);
            out.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
        }
    return out;
}

TEST(Screenshot, AWindowedRunWritesThePortraitFrameWithRestaurantAndHud) {
    auto dir = sp::test::makeTempDir();
    const std::string png = (dir / "s.png").string();
    const std::string save = (dir / "save.db").string();
    ASSERT_EQ(run("--seconds 3 --seed 1 --save " + save + " --screenshot " + png), 0);
    Image img;
    ASSERT_TRUE(load(png, img)) << "no PNG written";
    EXPECT_EQ(img.w, 540);
    EXPECT_EQ(img.h, 960);

    // The whole frame has many colours: a scene, not a cleared screen.
    EXPECT_GT(colours(img, 0.f, 0.f, 1.f, 1.f).size(), 60u);
    // The HUD money counter at the top centre: a dark pill with light text and a gold coin.
    const auto hud = colours(img, 0.3f, 0.02f, 0.7f, 0.09f);
    EXPECT_GT(hud.size(), 8u);
    bool gold = false, dark = false;
    for (int y = static_cast<int>(0.02f * img.h); y < static_cast<int>(0.09f * img.h); ++y)
        for (int x = static_cast<int>(0.3f * img.w); x < static_cast<int>(0.7f * img.w); ++x) {
            const unsigned char* p = img.at(x, y);
            if (p[0] > 200 && p[1] > 140 && p[2] < 90) gold = true;
            if (p[0] < 90 && p[1] < 90 && p[2] < 110) dark = true;
        }
    EXPECT_TRUE(gold) << "coin icon";
    EXPECT_TRUE(dark) << "counter panel";
    // The floor in the middle of the screen: tiled, so several colours.
    EXPECT_GT(colours(img, 0.1f, 0.4f, 0.9f, 0.6f).size(), 6u);
    // A table cloth somewhere: strong red with white.
    int red = 0;
    for (int y = 0; y < img.h; y += 2)
        for (int x = 0; x < img.w; x += 2) {
            const unsigned char* p = img.at(x, y);
            if (p[0] > 190 && p[1] < 110 && p[2] < 120) ++red;
        }
    EXPECT_GT(red, 200) << "no table in view";
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A screenshot that cannot be written is an error, and the run says so with its exit status.
// One that can is written whole: no temporary file is left beside it.
TEST(Screenshot, AFolderThatDoesNotExistFailsTheRunAndNothingIsLeftBehind) {
    auto dir = sp::test::makeTempDir();
    const std::string save = (dir / "save.db").string();
    EXPECT_EQ(run("--seconds 0.2 --seed 1 --save " + save + " --screenshot " + (dir / "missing/s.png").string()), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    ASSERT_EQ(run("--seconds 0.2 --seed 1 --save " + save + " --screenshot " + (dir / "s.png").string()), 0);
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    EXPECT_TRUE(std::filesystem::exists(dir / "s.png"));
    std::filesystem::remove_all(dir);
}

}  // namespace
