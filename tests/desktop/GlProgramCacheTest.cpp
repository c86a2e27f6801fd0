// Compiled GL programs kept between runs in a cache folder (real GL, SDL's offscreen driver): a
// second start takes them from there; stale, damaged or refused files are thrown away and the
// programs built again; a folder that cannot be written keeps nothing and changes nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/gl3/GlProgramCache.h"
#include "engine/platform/gl3/GlRenderer.h"
#include "engine/platform/sdl2/DesktopWindow.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class GlProgramCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        Log::setEcho(false);
        DesktopWindow::Options wo;
        wo.hidden = true;
        wo.vsync = false;
        wo.width = 64;
        wo.height = 64;
        std::string error;
        window_ = DesktopWindow::open(wo, &error);
        if (!window_) GTEST_SKIP() << "no GL: " << error;
        if (!GlProgramCache::binariesOffered()) GTEST_SKIP() << "this driver offers no program binaries";
        dir_ = test::makeTempDir() / "cache" / "gl-programs";
    }

    /// A renderer started on the cache folder, as a new run of the game would.
    GlProgramCache::Counts start(const fs::path& folder) {
        GlRenderer renderer;
        renderer.setProgramCacheFolder(folder.string());
        std::string error;
        EXPECT_TRUE(renderer.init(&error)) << error;
        // The programs work: a frame clears and finishes.
        renderer.clearOnly({0.f, 0.f, 0.f, 1.f}, {64, 64});
        renderer.finish();
        return renderer.programCounts();
    }

    std::unique_ptr<DesktopWindow> window_;
    fs::path dir_;
};

TEST_F(GlProgramCacheTest, ASecondStartTakesEveryProgramFromTheCache) {
    const auto first = start(dir_);
    EXPECT_EQ(first.compiled, 2);
    EXPECT_EQ(first.stored, 2);
    EXPECT_EQ(first.loaded, 0);
    for (const char* name : {"mesh.bin", "quad.bin"}) EXPECT_TRUE(fs::is_regular_file(dir_ / name)) << name;
    const auto second = start(dir_);
    EXPECT_EQ(second.loaded, 2);
    EXPECT_EQ(second.compiled, 0);
    EXPECT_EQ(second.discarded, 0);
}

TEST_F(GlProgramCacheTest, StaleOrDamagedFilesAreThrownAwayAndBuiltAgain) {
    start(dir_);
    const std::string good = readAll(dir_ / "mesh.bin");
    ASSERT_GT(good.size(), 64u);
    const auto flipped = [&](size_t at) {
        std::string s = good;
        s[at] = static_cast<char>(s[at] ^ 0x5a);
        return s;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"longer", good + "x"},
        {"not ours", std::string(200, 'z')},
        {"another driver (its vendor name differs)", flipped(14)},
        {"a byte of the binary flipped", flipped(good.size() - 10)},
        {"the key length field changed", flipped(8)},
    };
    for (const auto& c : cases) {
        writeAll(dir_ / "mesh.bin", c.bytes);
        const auto counts = start(dir_);
        EXPECT_EQ(counts.discarded, 1) << c.what;
        EXPECT_EQ(counts.compiled, 1) << c.what;
        EXPECT_EQ(counts.loaded, 1) << c.what;
        // Stored again: the next start takes it from the cache.
        EXPECT_EQ(start(dir_).loaded, 2) << c.what;
    }
}

TEST_F(GlProgramCacheTest, AFolderThatCannotBeMadeKeepsNothingAndTheRendererStarts) {
    // A plain file where the cache's folder would go.
    fs::create_directories(dir_.parent_path());
    writeAll(dir_, "in the way");
    const auto counts = start(dir_);
    EXPECT_EQ(counts.compiled, 2);
    EXPECT_EQ(counts.stored, 0);
    EXPECT_EQ(readAll(dir_), "in the way");
    // No folder at all: every program is built, nothing is written anywhere.
    const auto none = start(fs::path());
    EXPECT_EQ(none.compiled, 2);
    EXPECT_EQ(none.stored, 0);
}

TEST(GlProgramCacheApis, DesktopGlAndGlesKeepTheirOwnPrograms) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Log::setEcho(false);
    const fs::path dir = test::makeTempDir() / "gl-programs";
    // Each API in turn, twice: the second start of each takes its programs from the cache.
    for (int round = 0; round < 2; ++round)
        for (bool gles : {false, true}) {
            SCOPED_TRACE(gles ? "GLES" : "desktop GL");
            DesktopWindow::Options wo;
            wo.hidden = true;
            wo.vsync = false;
            wo.width = 64;
            wo.height = 64;
            wo.gles = gles;
            std::string error;
            auto window = DesktopWindow::open(wo, &error);
            if (!window) GTEST_SKIP() << "no GL: " << error;
            if (!GlProgramCache::binariesOffered()) GTEST_SKIP() << "this driver offers no program binaries";
            GlRenderer renderer;
            renderer.setProgramCacheFolder(dir.string());
            ASSERT_TRUE(renderer.init(&error)) << error;
            EXPECT_EQ(renderer.gles(), gles);
            EXPECT_EQ(renderer.programCounts().loaded, round == 0 ? 0 : 2);
            EXPECT_EQ(renderer.programCounts().discarded, 0);
            EXPECT_TRUE(fs::is_regular_file(dir / (gles ? "es-mesh.bin" : "mesh.bin")));
        }
}

TEST(GlProgramCacheFolder, FollowsXdgCacheHomeElseHome) {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const std::string savedXdg = xdg ? xdg : "";
    setenv("XDG_CACHE_HOME", "/tmp/xdg-cache", 1);
    EXPECT_EQ(GlProgramCache::defaultFolder("game"), "/tmp/xdg-cache/game/gl-programs");
    setenv("XDG_CACHE_HOME", "relative/ignored", 1);
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
    EXPECT_EQ(GlProgramCache::defaultFolder("game"), std::string(std::getenv("HOME")) + "/.cache/game/gl-programs");
    EXPECT_EQ(GlProgramCache::defaultFolder(""), "");
    if (xdg)
        setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace sp
