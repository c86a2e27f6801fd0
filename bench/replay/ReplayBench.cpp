// The cost of recording a session, and the size of its file:
//  - BM_BotFrame/0 and /1: whole headless frames of the shipped restaurant played by the bot,
//    without and with a recording (a fixed 18000 frames, five minutes of game time, after a
//    ten-second warm-up, so both time the same game); counter bytes_per_minute: the file's size
//    per minute of game time;
//  - BM_RecordedLatch/0 and /1: the recorder's own work in one frame, alone: a pointer move
//    latched by the input with and without the recorder's tap, the frame's end record, the block
//    write every 8 frames and the state checksum every 60. /1 minus /0 is the recording's cost
//    per frame, to be set against BM_BotFrame/0.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/GameSession.h"
#include "app/SessionReplay.h"
#include "engine/core/Log.h"
#include "engine/replay/ReplayRecorder.h"
#include "engine/replay/ReplayWriter.h"

namespace sp {
namespace {

std::string benchFile(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("sp-replay-bench-") + std::to_string(::getpid()) + "-" + name))
        .string();
}

std::unique_ptr<GameSession> botSession() {
    GameSession::Setup setup;
    setup.seed = 1;
    setup.autoplay = true;
    return std::make_unique<GameSession>(setup);
}

void startRecording(GameSession& session, const std::string& path) {
    ReplayHeader header = makeReplayHeader(1, ReplaySetup{}, session.store());
    header.gameVersion = "bench";
    header.checkPeriod = GameSession::kCheckPeriod;
    std::string error;
    session.startRecording(ReplayWriter::create(path, header, &error));
}

void BM_BotFrame(benchmark::State& state) {
    Log::setEcho(false);
    const bool recorded = state.range(0) != 0;
    const std::string path = benchFile("frames.sprp");
    auto session = botSession();
    if (recorded) startRecording(*session, path);
    for (int i = 0; i < 600; ++i) session->step(1.f / 60.f);
    const uint64_t bytesBefore = recorded ? session->recorder()->writer().bytesWritten() : 0;
    for (auto _ : state) session->step(1.f / 60.f);
    if (recorded) {
        session->recorder()->flush();
        const double minutes = static_cast<double>(state.iterations()) / 60.0 / 60.0;
        state.counters["bytes_per_minute"] =
            static_cast<double>(session->recorder()->writer().bytesWritten() - bytesBefore) / minutes;
    }
    session.reset();
    std::filesystem::remove(path);
}
BENCHMARK(BM_BotFrame)->Arg(0)->Arg(1)->Iterations(18000)->Unit(benchmark::kMicrosecond);

void BM_RecordedLatch(benchmark::State& state) {
    Log::setEcho(false);
    const bool recorded = state.range(0) != 0;
    const std::string path = benchFile("latch.sprp");
    auto session = botSession();
    for (int i = 0; i < 600; ++i) session->step(1.f / 60.f);
    if (recorded) startRecording(*session, path);
    Input& input = session->input();
    World& world = session->world();
    float x = 100.f;
    for (auto _ : state) {
        input.pushPointerMove({x, 200.f});
        x = x > 400.f ? 100.f : x + 1.f;
        input.beginFrame(world);
        if (recorded) session->recorder()->frameDone(1.f / 60.f);
    }
    session.reset();
    std::filesystem::remove(path);
}
BENCHMARK(BM_RecordedLatch)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// The state checksum alone (recorded every 60 frames).
void BM_StateChecksum(benchmark::State& state) {
    Log::setEcho(false);
    auto session = botSession();
    for (int i = 0; i < 600; ++i) session->step(1.f / 60.f);
    for (auto _ : state) benchmark::DoNotOptimize(session->stateChecksum());
}
BENCHMARK(BM_StateChecksum)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace sp

BENCHMARK_MAIN();
