// Reading the game-data document: parse, build the records, render the logged text form.
#include <benchmark/benchmark.h>

#include <string>

#include "backend/GlobalGameData.h"
#include "engine/json/JsonNode.h"

namespace {

// Builds its JSON input as text before the timed loop, so that only reading it is measured. One
// benchmark takes a document with a chosen number of score entries from parse to rendered text;
// the other parses a single flat object and stops at its member count.
std::string documentText(int scores) {
    std::string text = R"({"game":[{"id":59,"name":"Sunpetal Diner","ads_between_levels":"2","flag_ad_volume":1,)"
                       R"("flag_admob":1,"flag_loyalty_android":0,"flag_loyalty_ios":0,"ad_timer":"45",)"
                       R"("android_link":"https://example.invalid/android","ios_link":"https://example.invalid/ios",)"
                       R"("twitter_points":5,"facebook_points":5,"share_points":10,"device":"android"}],"score":[)";
    for (int i = 0; i < scores; ++i) {
        // The comma goes before each entry but the first, so zero scores still give a valid empty
        // array.
        if (i) text += ',';
        text += R"({"player":"player)" + std::to_string(i) + R"(","score":)" + std::to_string(i * 7) + "}";
    }
    text += R"(],"tags_regular":[{"tag":"food"},{"tag":"idle"}],"tags_reward":[{"tag":"cash"}]})";
    return text;
}

void BM_ReadDocument(benchmark::State& state) {
    const std::string text = documentText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const ORVETH::OV::GlobalGameData data(sp::JsonNode::parse(text));
        benchmark::DoNotOptimize(data.ToString());
    }
    // The rate counts input bytes only, not the text that ToString renders.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadDocument)->Arg(10)->Arg(1000);

// An object with many members: the reader keeps document order, which costs a linear member search.
void BM_ParseWideObject(benchmark::State& state) {
    std::string text = "{";
    // The keys are all distinct: a count of 3 gives {"k0":1,"k1":1,"k2":1}.
    for (int i = 0; i < state.range(0); ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
    text += "}";
    for (auto _ : state) benchmark::DoNotOptimize(sp::JsonNode::parse(text).children().size());
}
BENCHMARK(BM_ParseWideObject)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
