#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/TextMetrics.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImageElement.h"
#include "engine/ui/UiPillLayout.h"
#include "engine/ui/UiTextElement.h"

namespace sp {
namespace {

// One frame of a HUD of N panels (each a placed image with a button and a label below it) and a
// counter pill, headless. Arg 1 changes the pill's text every frame (a new money total), so the
// canvas lays out every frame; Arg 0 changes nothing, so it only checks that nothing changed.
void BM_CanvasFrame(benchmark::State& state) {
    Log::setEcho(false);
    TextMetrics::ScopedWidths widths([](const std::string& text, int px, bool, bool) {
        return static_cast<float>(text.size()) * 0.7f * static_cast<float>(px);
    });
    const int panels = static_cast<int>(state.range(0));
    const bool counting = state.range(1) != 0;
    Input input;
    input.setScreenSize({1080.f, 1920.f});
    World world;
    world.setInput(&input);
    UiTextElement* counter = nullptr;
    world.loadScene([&](World& w) {
        SceneObject& hud = w.createObject("HUD");
        hud.addComponent<UiCanvas>();
        for (int i = 0; i < panels; ++i) {
            auto& panel = w.createObject("Panel", &hud).addComponent<UiImageElement>();
            panel.anchor = {0.1f + 0.8f * static_cast<float>(i % 8) / 8.f, 0.2f + 0.05f * static_cast<float>(i / 8)};
            panel.order = i % 3;
            auto& button = w.createObject("Button", &panel.object()).addComponent<UiButtonElement>();
            button.layout = false;
            auto& label = w.createObject("Label", &panel.object()).addComponent<UiTextElement>();
            label.layout = false;
            label.text = "Panel " + std::to_string(i);
        }
        auto& pill = w.createObject("Pill", &hud).addComponent<UiImageElement>();
        pill.anchor = {0.5f, 1.f};
        pill.offset = {0.f, -60.f};
        auto& text = w.createObject("Text", &hud).addComponent<UiTextElement>();
        text.layout = false;
        text.text = "$0";
        counter = &text;
        pill.object().addComponent<UiPillLayout>().text = Ref<UiTextElement>(text);
    });
    world.step(1.f / 60.f);
    int money = 0;
    for (auto _ : state) {
        if (counting) counter->text = "$" + std::to_string(++money);
        world.step(1.f / 60.f);
    }
}
BENCHMARK(BM_CanvasFrame)->Args({40, 0})->Args({40, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sp

BENCHMARK_MAIN();
