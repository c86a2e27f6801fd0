#include "app/GameApp.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/RestaurantScene.h"
#include "app/RunReport.h"
#include "app/Settings.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "restaurant/RunStats.h"

namespace sp {
namespace {

/// Commits the store at the end of every frame.
class StoreCommit : public EngineSystem {
public:
    explicit StoreCommit(PrefStore& store) : store_(store) {}
    void endFrame(World&) override { store_.commitFrame(); }

private:
    PrefStore& store_;
};

uint64_t clockSeed() {
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

int runGame(const Options& options) {
    const auto wallStart = std::chrono::steady_clock::now();
    Settings settings = Settings::load(options.settingsPath);
    const uint64_t seed = options.seed ? *options.seed : clockSeed();
    Log::info("seed " + std::to_string(seed));
    Random::global().reseed(seed);
    RunStats::get().reset();

    const std::string savePath = options.savePath.empty() ? PrefStore::defaultPath() : options.savePath;
    PrefStore store(savePath);
    Input input;
    NullAudioDevice nullAudio;
    World world;
    world.random().reseed(seed);
    world.setPrefs(&store);
    world.setInput(&input);
    world.setAudio(&nullAudio);
    world.addSystem(&input);
    StoreCommit commit(store);

    SceneConfig config;
    config.developerKeys = options.devKeys || settings.developerKeys;
    config.stressTables = options.stressTables;
    config.stressWaiters = options.stressWaiters;

    if (!options.headless) {
        Log::error("this build has no window back-end yet; run with --headless");
        return 1;
    }

    world.addSystem(&commit);
    world.loadScene(restaurantScene(config));

    const double limit = options.seconds ? *options.seconds : 60.0;
    constexpr float kFrame = 1.f / 60.f;
    // Stop on game time; a guard on real frames keeps a run that froze game time from running forever.
    const int64_t frameGuard = static_cast<int64_t>(limit * 60.0 * 20.0) + 600;
    while (world.time().time + 1e-9 < limit && world.time().frameCount < frameGuard) world.step(kFrame);

    store.commitFrame();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (options.report) {
        RunReport r = RunReport::collect(world, wall, seed);
        std::fflush(stderr);
        std::printf("%s\n", r.toJson().c_str());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace sp
