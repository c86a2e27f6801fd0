// Time to make the game's sounds at start (the windowed game makes them before its first frame).
#include <benchmark/benchmark.h>

#include "restaurant/art/SoundSynth.h"

static void BM_Music(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sp::SoundSynth::music());
}
BENCHMARK(BM_Music)->Unit(benchmark::kMillisecond);

static void BM_Cues(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sp::SoundSynth::allCues());
}
BENCHMARK(BM_Cues)->Unit(benchmark::kMillisecond);
