#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace sp {
namespace {

class Ticker : public Component {
public:
    int ticks = 0;
    static const MethodTable<Ticker>& methods() {
        static const MethodTable<Ticker> t{{"Tick", &Ticker::Tick}};
        return t;
    }
    void Tick() { ++ticks; }

protected:
    void onUpdate() override { ++ticks; }
};

class Idle : public Component {};

// One frame with N components that have a frame moment, plus as many without one (which must cost
// nothing). Reported per component.
void BM_FrameDispatchPerComponent(benchmark::State& state) {
    Log::setEcho(false);
    const int n = static_cast<int>(state.range(0));
    World world;
    world.loadScene([n](World& w) {
        for (int i = 0; i < n; ++i) {
            SceneObject& o = w.createObject("T");
            o.addComponent<Ticker>();
            o.addComponent<Idle>();
        }
    });
    world.step(1.f / 60.f);
    for (auto _ : state) world.step(1.f / 60.f);
    state.SetItemsProcessed(state.iterations() * n);
    // Seconds per component (inverted rate): shown in ns with the kMicrosecond unit as s.
    state.counters["s_per_component"] = benchmark::Counter(static_cast<double>(n),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatchPerComponent)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Schedules one delayed call and lets it fire: 1,000 calls per iteration, reported per call.
void BM_DelayedCallScheduleAndFire(benchmark::State& state) {
    Log::setEcho(false);
    World world;
    Ticker* t = nullptr;
    world.loadScene([&](World& w) { t = &w.createObject("T").addComponent<Ticker>(); });
    world.step(1.f / 60.f);
    const double now = world.time().time;
    Scheduler& s = world.scheduler();
    const RefBase owner = t->refBase();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) s.addCall(owner, 0, now, 0.f);
        s.runDue(now);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    benchmark::DoNotOptimize(t->ticks);
}
BENCHMARK(BM_DelayedCallScheduleAndFire)->Unit(benchmark::kMicrosecond);

// The public path: invoke() by name from a component, fired by the frame's scheduler pass.
void BM_InvokeByName(benchmark::State& state) {
    Log::setEcho(false);
    World world;
    Ticker* t = nullptr;
    world.loadScene([&](World& w) { t = &w.createObject("T").addComponent<Ticker>(); });
    world.step(1.f / 60.f);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) t->invoke("Tick", 0.f);
        world.scheduler().runDue(world.time().time);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_InvokeByName)->Unit(benchmark::kMicrosecond);

// Reading the world transform of the leaf of a chain of `depth` objects, with the root moved before
// every read (Arg 1) or left alone (Arg 0). The kept transforms make the still case a lookup.
void BM_DeepHierarchyWorldReads(benchmark::State& state) {
    Log::setEcho(false);
    constexpr int kDepth = 8;
    const bool moving = state.range(0) != 0;
    World world;
    SceneObject* root = nullptr;
    SceneObject* leaf = nullptr;
    world.loadScene([&](World& w) {
        root = &w.createObject("Root");
        SceneObject* parent = root;
        for (int i = 1; i < kDepth; ++i) {
            SceneObject& o = w.createObject("Link", parent);
            o.setLocalPosition({0.f, 0.5f, 0.1f});
            o.setLocalEulerAngles({0.f, 15.f, 0.f});
            parent = &o;
        }
        leaf = parent;
    });
    float x = 0.f;
    for (auto _ : state) {
        if (moving) root->setLocalPosition({x += 0.001f, 0.f, 0.f});
        benchmark::DoNotOptimize(leaf->position());
        benchmark::DoNotOptimize(leaf->rotation());
        benchmark::DoNotOptimize(leaf->localToWorld());
    }
}
BENCHMARK(BM_DeepHierarchyWorldReads)->Arg(0)->Arg(1);

}  // namespace
}  // namespace sp

BENCHMARK_MAIN();
