#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "support/TempFolder.h"

namespace sp::test {

/// Commits the store at the end of every frame, like the game loop does.
class StoreCommitter : public EngineSystem {
public:
    explicit StoreCommitter(PrefStore& store) : store_(store) {}
    void endFrame(World&) override { store_.commitFrame(); }

private:
    PrefStore& store_;
};

/// A headless world: a temp store file, input, a recording audio device, log capture and
/// fixed 1/60 s frames.
class TestWorld {
public:
    static constexpr float kFrame = 1.f / 60.f;

    TestWorld() : dir_(makeTempDir()) {
        Log::setEcho(false);
        audio_.setRecording(true);  // tests look at what was played
        openStore();
        world_ = std::make_unique<World>();
        wire();
    }
    ~TestWorld() {
        world_.reset();
        store_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    World& world() { return *world_; }
    PrefStore& store() { return *store_; }
    Input& input() { return input_; }
    NullAudioDevice& audio() { return audio_; }
    LogCapture& log() { return log_; }
    std::string storePath() const { return (dir_ / "prefs.db").string(); }
    const std::filesystem::path& dir() const { return dir_; }

    void load(std::function<void(World&)> setup) { world_->loadScene(std::move(setup)); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world_->step(kFrame);
    }
    /// Steps whole frames until at least seconds of real time have passed.
    void advance(double seconds) {
        const int frames = static_cast<int>(seconds * 60.0 + 0.5);
        step(frames);
    }
    /// Simulates a restart: a new world on the same store file (the store is reopened).
    void restart(std::function<void(World&)> setup) {
        world_.reset();
        store_.reset();
        openStore();
        world_ = std::make_unique<World>();
        wire();
        load(std::move(setup));
    }

    // Pointer helpers (screen pixels, origin bottom-left).
    void pointerDown(glm::vec2 p) { input_.pushPointerDown(p); }
    void pointerMove(glm::vec2 p) { input_.pushPointerMove(p); }
    void pointerUp(glm::vec2 p) { input_.pushPointerUp(p); }
    void key(Key k) { input_.pushKey(k); }

    /// Extra systems added after input (physics, tweens, navigation) are added by the test.
    void addSystem(EngineSystem& s) { world_->addSystem(&s); }

private:
    void openStore() {
        store_ = std::make_unique<PrefStore>(storePath());
        committer_ = std::make_unique<StoreCommitter>(*store_);
    }
    void wire() {
        world_->setPrefs(store_.get());
        world_->setInput(&input_);
        world_->setAudio(&audio_);
        world_->addSystem(&input_);
        world_->addSystem(committer_.get());
    }

    std::filesystem::path dir_;
    LogCapture log_;
    Input input_;
    NullAudioDevice audio_;
    std::unique_ptr<PrefStore> store_;
    std::unique_ptr<StoreCommitter> committer_;
    std::unique_ptr<World> world_;
};

}  // namespace sp::test
