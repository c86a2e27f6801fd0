// Frame cost of the desktop renderer: the sample diner against a clear-only frame, both
// finished with glFinish (swaps do not block offscreen). Skips when no GL context opens.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "SampleScene.h"
#include "engine/platform/sdl2/DesktopWindow.h"
#include "engine/platform/gl3/GlRenderer.h"

namespace {

// The order of the members matters: they are destroyed in reverse, so the renderer goes while the
// window is still there.
struct Gl {
    std::unique_ptr<sp::DesktopWindow> window;
    std::unique_ptr<sp::GlRenderer> renderer;
};

// Opens the window once for both benchmarks. A failed open or init leaves the renderer null, so
// callers need to test only that.
Gl& gl() {
    static Gl g = [] {
        Gl out;
        sp::DesktopWindow::Options o;
        o.vsync = false;
        // Without the variable the window keeps its default sample count; text that is not a
        // number counts as 0.
        if (const char* samples = std::getenv("RENDER_BENCH_SAMPLES")) o.samples = std::atoi(samples);
        out.window = sp::DesktopWindow::open(o);
        if (out.window) {
            out.renderer = std::make_unique<sp::GlRenderer>();
            if (!out.renderer->init()) out.renderer.reset();
        }
        return out;
    }();
    return g;
}

void BM_ClearOnlyFrame(benchmark::State& state) {
    Gl& g = gl();
    if (!g.renderer) {
        state.SkipWithError("no GL context");
        return;
    }
    const glm::ivec2 size = g.window->drawableSize();
    for (auto _ : state) {
        g.renderer->clearOnly({0.6f, 0.8f, 0.5f, 1.0f}, size);
        g.window->present();
        // Waits inside the timed loop, so the frame's GPU work is part of the measured time.
        g.renderer->finish();
    }
}
BENCHMARK(BM_ClearOnlyFrame)->Unit(benchmark::kMillisecond);

void BM_FullSampleFrame(benchmark::State& state) {
    Gl& g = gl();
    if (!g.renderer) {
        state.SkipWithError("no GL context");
        return;
    }
    const glm::ivec2 size = g.window->drawableSize();
    // Created before the loop, which keeps loading the fonts out of the timing.
    sp::SampleScene scene(size);
    float t = 0.0f;
    for (auto _ : state) {
        g.renderer->draw(scene.frame(t), size);
        g.window->present();
        g.renderer->finish();
        // A fixed step ties the scene's content to the iteration number, not to the speed of the
        // machine.
        t += 1.0f / 60.0f;
    }
    state.counters["draw_calls"] = g.renderer->stats().drawCalls;
    state.counters["instances"] = g.renderer->stats().meshInstances;
}
BENCHMARK(BM_FullSampleFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
