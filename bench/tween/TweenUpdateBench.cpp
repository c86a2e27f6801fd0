// One update of 1,000 running tweens of the kinds the game uses: moves, local jumps, endless
// rotations and scale punches.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/tween/TweenSystem.h"

namespace {

void TweenUpdate(benchmark::State& state) {
    sp::Log::setEcho(false);
    sp::World world;
    sp::TweenSystem tweens(world);
    const int count = static_cast<int>(state.range(0));
    std::vector<sp::SceneObject*> objects;
    sp::SceneObject& pile = world.createObject("pile");
    // Objects 1, 5, 9 and so on become children of the pile, because their jump runs in local
    // space; the others have no parent.
    for (int i = 0; i < count; ++i) objects.push_back(&world.createObject("t", i % 4 == 1 ? &pile : nullptr));
    const auto startAll = [&] {
        for (int i = 0; i < count; ++i) {
            sp::SceneObject& o = *objects[static_cast<size_t>(i)];
            switch (i % 4) {
                case 0:
                    // At 1/60 s per update, 1000 s lasts 60,000 updates, so this tween keeps
                    // running through that many iterations.
                    tweens.move(o, {10.f, 0.f, 5.f}, 1000.f);
                    break;
                case 1:
                    tweens.jump(o, {1.f, -0.462f, 1.f}, 2.f, 1, 1000.f, sp::TweenSpace::Local);
                    break;
                case 2:
                    // A half-second turn reaches its end about every 30 updates, so the cost of
                    // starting the next loop is part of what is measured.
                    tweens.rotate(o, {360.f, 360.f, 0.f}, 0.5f).ease(sp::Ease::Linear).loops(-1);
                    break;
                default:
                    tweens.punchScale(o, {0.1f, 1.f, 0.1f}, 1000.f, 7, 1.f);
                    break;
            }
        }
    };
    // Starting happens once, outside the timed loop, so only the updates are timed.
    startAll();
    for (auto _ : state) tweens.update(1.f / 60.f);
    // Read after the loop, so it shows how many tweens were still active at the end.
    state.counters["tweens"] = static_cast<double>(tweens.activeCount());
}

BENCHMARK(TweenUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
