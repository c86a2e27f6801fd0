// What the REST client and the remote-config stand-in cost every frame: their start-of-frame
// hand-over with nothing to hand over (the usual case), and with one finished request.
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/net/RestClient.h"
#include "engine/remote_config/RemoteConfigSdk.h"

namespace {

void BM_RestClientIdleFrame(benchmark::State& state) {
    sp::RestClient client;
    for (auto _ : state) benchmark::DoNotOptimize(client.dispatchCompletions());
}
BENCHMARK(BM_RestClientIdleFrame);

void BM_RemoteConfigIdleFrame(benchmark::State& state) {
    sp::RemoteConfigSdk sdk({}, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(sdk.runMainThreadContinuations());
}
BENCHMARK(BM_RemoteConfigIdleFrame);

// A refused request completes at the next hand-over without the network: send plus dispatch.
void BM_RestClientRefusedRequest(benchmark::State& state) {
    sp::Log::setEcho(false);
    sp::RestClient client;
    sp::HttpRequest request;
    request.url = "http://example.invalid/x";
    int failures = 0;
    for (auto _ : state) {
        client.send(request, nullptr, [&](const sp::HttpError&) { ++failures; });
        client.dispatchCompletions();
    }
    benchmark::DoNotOptimize(failures);
}
BENCHMARK(BM_RestClientRefusedRequest);

}  // namespace

BENCHMARK_MAIN();
