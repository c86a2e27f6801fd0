#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/RestaurantScene.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"

namespace sp {

class PhysicsSystem;
class TweenSystem;
class NavSystem;
class PlayerBot;

/// One running game: the store, input, the world with its engine systems (physics, tweens,
/// navigation, the store's per-frame commit, the player bot when asked for) and the restaurant
/// scene. The headless runner, the window, tests and benchmarks all build the game through it.
class GameSession {
public:
    struct Setup {
        std::string savePath;  ///< "" = an in-memory store
        uint64_t seed = 1;
        SceneConfig scene;
        bool autoplay = false;
        AudioDevice* audio = nullptr;  ///< null: a recording null device
    };

    /// Builds the game on store when given (opened by the caller, who checked it), else on a
    /// store opened at setup.savePath.
    explicit GameSession(const Setup& setup, std::unique_ptr<PrefStore> store = nullptr);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    World& world() { return *world_; }
    Input& input() { return input_; }
    PrefStore& store() { return *store_; }
    NullAudioDevice& nullAudio() { return nullAudio_; }
    PlayerBot* bot() { return bot_.get(); }

    /// One frame of dt seconds.
    void step(float dt) { world_->step(dt); }
    /// Fixed 1/60 s frames until the game clock reaches seconds (or a guard on frames trips when
    /// game time stands still), or until *stop turns true between two frames. seconds may be
    /// infinite: then only stop ends the run.
    void runFor(double seconds, const std::atomic<bool>* stop = nullptr);

private:
    class StoreCommit;
    std::unique_ptr<PrefStore> store_;
    Input input_;
    NullAudioDevice nullAudio_;
    std::unique_ptr<World> world_;
    std::unique_ptr<PlayerBot> bot_;
    std::unique_ptr<PhysicsSystem> physics_;
    std::unique_ptr<TweenSystem> tweens_;
    std::unique_ptr<NavSystem> nav_;
    std::unique_ptr<StoreCommit> commit_;
};

}  // namespace sp
