// Opens the game window and draws the sample diner. Options:
//   --frames N        stop after N frames (default: run until the window closes)
//   --time T          scene time of the first frame in seconds (default 0)
//   --screenshot PATH write the last frame as PNG before exiting
//   --size WxH        window size (default 540x960)
//   --no-vsync        present as fast as possible
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SampleScene.h"
#include "engine/platform/sdl2/DesktopWindow.h"
#include "engine/platform/gl3/GlRenderer.h"

int main(int argc, char** argv) {
    long frames = -1;
    float time = 0.0f;
    std::string screenshot;
    sp::DesktopWindow::Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc) {
            frames = std::atol(argv[++i]);
        } else if (a == "--time" && i + 1 < argc) {
            time = static_cast<float>(std::atof(argv[++i]));
        } else if (a == "--screenshot" && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &opt.width, &opt.height) != 2) return 2;
        } else if (a == "--no-vsync") {
            opt.vsync = false;
        } else {
            std::fprintf(stderr, "usage: render_demo [--frames N] [--time T] [--screenshot PATH] [--size WxH] [--no-vsync]\n");
            return 2;
        }
    }
    std::string error;
    auto window = sp::DesktopWindow::open(opt, &error);
    if (!window) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    sp::GlRenderer renderer;
    if (!renderer.init(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("GL renderer: %s\n", window->glRenderer().c_str());
    sp::SampleScene scene(window->drawableSize());
    bool running = true;
    long frame = 0;
    while (running && (frames < 0 || frame < frames)) {
        for (const auto& e : window->pollEvents()) {
            if (e.type == sp::PlatformEvent::Type::Quit) running = false;
            if (e.type == sp::PlatformEvent::Type::Resized) scene = sp::SampleScene(e.size);
        }
        const glm::ivec2 size = window->drawableSize();
        const auto& list = scene.frame(time + frame / 60.0f);
        renderer.draw(list, size);
        const bool last = frames >= 0 && frame + 1 == frames;
        if (last && !screenshot.empty()) {
            if (!renderer.saveScreenshot(screenshot, size)) std::fprintf(stderr, "screenshot failed\n");
        }
        window->present();
        ++frame;
    }
    const auto& s = renderer.stats();
    std::printf("frames %ld, draw calls %d, mesh instances %d, sprites %d, ui quads %d\n", frame, s.drawCalls,
                s.meshInstances, s.sprites, s.uiQuads);
    return 0;
}
