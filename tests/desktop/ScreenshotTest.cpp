#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <sys/wait.h>

#include "desktop/PngImage.h"
#include "support/TestWorld.h"

namespace {

using sp::test::Image;
using sp::test::load;

// The command line that runs the game with args: real GL without a display, under Xvfb when it
// is installed, else with SDL's offscreen driver.
std::string gameCommand(const std::string& args) {
    const bool xvfb = std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
    std::string cmd = "SDL_AUDIODRIVER=dummy ";
    cmd += xvfb ? "xvfb-run -a -s '-screen 0 1280x1024x24' " : "SDL_VIDEODRIVER=offscreen ";
    return cmd + std::string(SUNPETAL_BINARY) + " " + args;
}

int run(const std::string& args) {
    const int st = std::system((gameCommand(args) + " >/dev/null 2>&1").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

/// Runs the game like run() and returns what it wrote to stdout and stderr.
std::string runOutput(const std::string& args) {
    const std::string cmd = gameCommand(args) + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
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

// The context is chosen by --gles or by the settings file's "gles" key.
TEST(Screenshot, GlesFromTheOptionOrTheSettingsFile) {
    auto dir = sp::test::makeTempDir();
    const std::string save = (dir / "save.db").string();
    const std::string gles = (dir / "gles.json").string(), desktop = (dir / "desktop.json").string();
    std::FILE* f = std::fopen(gles.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("{\"gles\": true}", f);
    std::fclose(f);
    f = std::fopen(desktop.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("{\"gles\": false}", f);
    std::fclose(f);
    struct Case {
        std::string args;
        bool es;
    };
    const Case cases[] = {{"", false}, {"--gles", true}, {"--settings " + gles, true}, {"--settings " + desktop, false}};
    for (const Case& c : cases) {
        const std::string out = runOutput("--seconds 0.1 --save " + save + " " + c.args);
        EXPECT_NE(out.find(c.es ? "OpenGL ES renderer: " : "OpenGL renderer: "), std::string::npos)
            << "'" << c.args << "': " << out;
    }
    std::filesystem::remove_all(dir);
}

// The same seeded frame (fixed 1/60 s frames with --timing) on the desktop GL 3.3 context and on
// the GLES 3.0 context: no visible difference. Tolerance: every channel of 99.9 % of the pixels
// within 8 of 255, none further than 16 (anti-aliased edges may round apart).
TEST(Screenshot, TheSameSeededFrameOnGlAndGlesAgrees) {
    auto dir = sp::test::makeTempDir();
    Image img[2];
    for (int k = 0; k < 2; ++k) {
        const std::string png = (dir / ("f" + std::to_string(k) + ".png")).string();
        const std::string save = (dir / ("save" + std::to_string(k) + ".db")).string();
        ASSERT_EQ(run(std::string("--timing --seconds 2 --seed 3 --save ") + save + " --screenshot " + png +
                      (k == 1 ? " --gles" : "")),
                  0);
        ASSERT_TRUE(load(png, img[k])) << "no PNG written";
    }
    ASSERT_EQ(img[0].w, img[1].w);
    ASSERT_EQ(img[0].h, img[1].h);
    std::size_t off = 0;
    int worst = 0;
    for (std::size_t i = 0; i < img[0].rgba.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(img[0].rgba[i + c] - img[1].rgba[i + c]));
        worst = std::max(worst, d);
        off += d > 8;
    }
    const std::size_t pixels = img[0].rgba.size() / 4;
    std::printf("GL 3.3 vs GLES 3.0: %zu of %zu pixels differ by more than 8, largest difference %d\n", off, pixels,
                worst);
    EXPECT_LE(off, pixels / 1000);
    EXPECT_LE(worst, 16);
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A screenshot that cannot be written is an error, and the run says so with its exit status: a
// folder that does not exist is found before the run (status 2, like any bad option). One that can
// is written whole: no temporary file is left beside it.
TEST(Screenshot, AFolderThatDoesNotExistFailsTheRunAndNothingIsLeftBehind) {
    auto dir = sp::test::makeTempDir();
    const std::string save = (dir / "save.db").string();
    EXPECT_EQ(run("--seconds 0.2 --seed 1 --save " + save + " --screenshot " + (dir / "missing/s.png").string()), 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    ASSERT_EQ(run("--seconds 0.2 --seed 1 --save " + save + " --screenshot " + (dir / "s.png").string()), 0);
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    EXPECT_TRUE(std::filesystem::exists(dir / "s.png"));
    std::filesystem::remove_all(dir);
}

}  // namespace
