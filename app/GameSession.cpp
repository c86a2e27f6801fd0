#include "app/GameSession.h"

#include "app/PlayerBot.h"

#include <limits>
#include "engine/core/Random.h"
#include "engine/nav/NavColliderGeometry.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/tween/TweenSystem.h"
#include "restaurant/RunStats.h"

namespace sp {

/// Commits the store at the end of every frame: all of one frame's changes in one transaction.
class GameSession::StoreCommit : public EngineSystem {
public:
    explicit StoreCommit(PrefStore& store) : store_(store) {}
    void endFrame(World&) override { store_.commitFrame(); }

private:
    PrefStore& store_;
};

GameSession::GameSession(const Setup& setup, std::unique_ptr<PrefStore> store) : store_(std::move(store)) {
    if (!store_)
        store_ = setup.savePath.empty() ? std::make_unique<PrefStore>() : std::make_unique<PrefStore>(setup.savePath);
    RunStats::get().reset();
    Random::global().reseed(setup.seed);
    world_ = std::make_unique<World>();
    world_->random().reseed(setup.seed);
    world_->setPrefs(store_.get());
    world_->setInput(&input_);
    world_->setAudio(setup.audio ? setup.audio : &nullAudio_);
    // System order is frame order within each hook: the bot's input first, then input itself.
    if (setup.autoplay) {
        bot_ = std::make_unique<PlayerBot>(input_);
        world_->addSystem(bot_.get());
    }
    world_->addSystem(&input_);
    physics_ = std::make_unique<PhysicsSystem>(*world_);
    tweens_ = std::make_unique<TweenSystem>(*world_);
    nav_ = std::make_unique<NavSystem>();
    nav_->addGeometrySource(addSolidBoxColliders);
    world_->addSystem(nav_.get());
    commit_ = std::make_unique<StoreCommit>(*store_);
    world_->addSystem(commit_.get());
    world_->loadScene(restaurantScene(setup.scene));
}

GameSession::~GameSession() {
    // The scene goes first, while the systems its components talk to still exist.
    world_.reset();
    nav_.reset();
    tweens_.reset();
    physics_.reset();
    if (store_) store_->commitFrame();
}

void GameSession::runFor(double seconds, const std::atomic<bool>* stop) {
    constexpr float kFrame = 1.f / 60.f;
    // Twenty times the frames the game time needs (time can stand still while an ad is open).
    // Past 1e12 frames there is no guard: seconds is out of any run's reach or infinite.
    const double guardFrames = seconds * 60.0 * 20.0 + 600.0;
    const int64_t guard = guardFrames < 1e12 ? world_->time().frameCount + static_cast<int64_t>(guardFrames)
                                             : std::numeric_limits<int64_t>::max();
    while (world_->time().time + 1e-9 < seconds && world_->time().frameCount < guard) {
        if (stop && stop->load(std::memory_order_relaxed)) break;
        world_->step(kFrame);
    }
}

}  // namespace sp
