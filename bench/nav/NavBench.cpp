// Navigation costs on a 40 x 40 m floor with 30 obstacles: the surface build, and one crowd
// update with 200 and with 20 agents walking (avoidance on). Agents are sent on to a new goal
// whenever they arrive, so the crowd keeps walking for the whole run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavSurface.h"

namespace {

using sp::NavAgentId;
using sp::NavBox;
using sp::NavCrowd;
using sp::NavGeometry;
using sp::NavRoute;
using sp::NavSurface;

// Small fixed-seed generator so the layout is the same on every run.
struct Lcg {
    std::uint32_t state;
    float next01() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next01(); }
};

NavGeometry hall() {
    NavGeometry g;
    g.floors.push_back(NavBox{glm::vec3(0.0f, -0.1f, 0.0f), glm::vec3(20.0f, 0.1f, 20.0f), 0.0f});
    // 30 tables and counters on a jittered 6 x 5 grid, some turned.
    Lcg rng{12345u};
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 6; ++col) {
            const glm::vec3 centre(-15.0f + 6.0f * static_cast<float>(col) + rng.range(-1.0f, 1.0f), 0.5f,
                                   -14.0f + 7.0f * static_cast<float>(row) + rng.range(-1.0f, 1.0f));
            const glm::vec3 half(rng.range(0.4f, 1.2f), 0.5f, rng.range(0.4f, 1.2f));
            g.obstacles.push_back(NavBox{centre, half, (row + col) % 3 == 0 ? 30.0f : 0.0f});
        }
    }
    return g;
}

glm::vec3 randomGoal(Lcg& rng) { return glm::vec3(rng.range(-19.0f, 19.0f), 0.0f, rng.range(-19.0f, 19.0f)); }

void BM_SurfaceBuild(benchmark::State& state) {
    const NavGeometry geometry = hall();
    NavSurface surface;
    for (auto _ : state) {
        benchmark::DoNotOptimize(surface.build(geometry));
    }
    state.counters["polygons"] = surface.polygonCount();
}
BENCHMARK(BM_SurfaceBuild)->Unit(benchmark::kMillisecond);

void BM_CrowdUpdate(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0));
    NavSurface surface;
    surface.build(hall());
    NavCrowd crowd(surface);
    Lcg rng{777u};
    std::vector<NavAgentId> ids;
    for (int i = 0; i < agents; ++i) {
        const NavAgentId id = crowd.addAgent(randomGoal(rng));
        crowd.setDestination(id, randomGoal(rng));
        ids.push_back(id);
    }
    // Let the first paths settle so the measured frames are steady walking.
    for (int i = 0; i < 60; ++i) crowd.update(1.0f / 60.0f);

    for (auto _ : state) {
        crowd.update(1.0f / 60.0f);
        state.PauseTiming();
        for (NavAgentId id : ids) {
            if (crowd.route(id) == NavRoute::Arrived || crowd.route(id) == NavRoute::Failed) {
                crowd.setDestination(id, randomGoal(rng));
            }
        }
        state.ResumeTiming();
    }
    state.counters["per_agent_us"] = benchmark::Counter(
        static_cast<double>(agents), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrowdUpdate)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
