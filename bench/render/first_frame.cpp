// Opens the game window, presents one cleared frame and exits: the start-up cost of the
// desktop back-end. Prints the time from entering main to the presented frame. The window has
// the game's options in a timing run (--timing): default size, vsync off, and the multisampling
// given (default: none, as the game's default setting).
// Usage: first_frame [--msaa 0|2|4]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/platform/sdl2/DesktopWindow.h"
#include "engine/platform/gl3/GlRenderer.h"

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    sp::DesktopWindow::Options options;
    options.vsync = false;
    options.samples = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--msaa") == 0) options.samples = std::atoi(argv[i + 1]);
    auto window = sp::DesktopWindow::open(options, &error);
    if (!window) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    sp::GlRenderer renderer;
    renderer.clearOnly({0.96f, 0.86f, 0.74f, 1.0f}, window->drawableSize());
    window->present();
    renderer.finish();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("first frame presented after %.1f ms\n", ms);
    return 0;
}
