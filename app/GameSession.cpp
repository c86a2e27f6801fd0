#include "app/GameSession.h"

#include "ads/OVAdBridge.h"
#include "ads/OVAdmobManager.h"
#include "ads/OV_AdPlay.h"
#include "ads/OV_GlobalRef.h"
#include "bot/PlayerBot.h"

#include <limits>

#include "backend/API_Manager.h"
#include "engine/ads_sdk/AdNetwork.h"
#include "engine/ads_sdk/AdScreen.h"
#include "engine/core/Random.h"
#include "engine/nav/NavColliderGeometry.h"
#include "engine/nav/NavSystem.h"
#include "engine/net/RestClient.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/remote_config/RemoteConfigSdk.h"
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

/// Keeps the ads' screen layer at the window's size and density, before input is latched.
class GameSession::AdScreenSync : public EngineSystem {
public:
    AdScreenSync(AdScreen& screen, Input& input) : screen_(screen), input_(input) {}
    void beginFrame(World&) override {
        screen_.setScreenSize(input_.screenSize());
        screen_.setScreenDensity(input_.screenDpi());
        const SafeInsets& insets = input_.safeInsets();
        screen_.setSafeInsets(insets.left, insets.right, insets.bottom, insets.top);
    }

private:
    AdScreen& screen_;
    Input& input_;
};

GameSession::GameSession(const Setup& setup, std::unique_ptr<PrefStore> store) : store_(std::move(store)) {
    if (!store_)
        store_ = setup.savePath ? std::make_unique<PrefStore>(*setup.savePath) : std::make_unique<PrefStore>();
    RunStats::get().reset();
    // The ad package's process-wide state starts afresh with every game.
    ORVETH::OV::OV_GlobalRef::ResetForNewRun();
    ORVETH::OV::OV_AdPlay::ResetForNewRun();
    ORVETH::OV::API_Manager::ResetForNewRun();
    ORVETH::OV::OVAdmobManager::DefaultUnitIds = {setup.ads.bannerUnit, setup.ads.interstitialUnit,
                                                  setup.ads.rewardedUnit, setup.ads.appOpenUnit};
    Random::global().reseed(setup.seed);
    world_ = std::make_unique<World>();
    world_->random().reseed(setup.seed);
    world_->setPrefs(store_.get());
    world_->setInput(&input_);
    world_->setAudio(setup.audio ? setup.audio : &nullAudio_);
    // The backend's network: its completions are handed over first thing in a frame.
    RestClientOptions restOptions;
    restOptions.caFile = setup.services.caFile;
    restOptions.connectTimeoutSeconds = setup.services.connectTimeoutSeconds;
    restOptions.timeoutSeconds = setup.services.timeoutSeconds;
    rest_ = std::make_unique<RestClient>(restOptions);
    world_->addSystem(rest_.get());
    RemoteConfigSdk::Behaviour rc;
    rc.dependencies =
        RemoteConfigSdk::statusFromName(setup.remoteConfig.dependencies).value_or(RemoteConfigSdk::DependencyStatus::Other);
    rc.url = setup.remoteConfig.url;
    rc.values = setup.remoteConfig.values;
    remoteConfig_ = std::make_unique<RemoteConfigSdk>(rc, rest_.get());
    world_->addSystem(remoteConfig_.get());
    ORVETH::OV::API_Manager::DEVICE_SERVICE = setup.services.deviceService;
    ORVETH::OV::API_Manager::GAME_DATA_SERVER = setup.services.gameDataServer;
    // System order is frame order within each hook: the bot's input first, then input itself.
    if (setup.autoplay) {
        bot_ = std::make_unique<PlayerBot>(input_);
        world_->addSystem(bot_.get());
    }
    // The ads SDK's stand-in: its views above the game take the presses that land on them, and
    // it delivers its events after input is latched.
    ads_ = std::make_unique<AdNetwork>(setup.ads.network);
    adScreen_ = std::make_unique<AdScreen>(*ads_);
    adScreen_->setScreenSize(input_.screenSize());
    adScreenSync_ = std::make_unique<AdScreenSync>(*adScreen_, input_);
    world_->addSystem(adScreenSync_.get());
    input_.setPressTaker([screen = adScreen_.get()](glm::vec2 p) { return screen->takePress(p); });
    world_->addSystem(&input_);
    world_->addSystem(ads_.get());
    if (bot_) bot_->setAds(adScreen_.get(), setup.ads.botRewardPressSeconds);
    physics_ = std::make_unique<PhysicsSystem>(*world_);
    tweens_ = std::make_unique<TweenSystem>(*world_);
    nav_ = std::make_unique<NavSystem>();
    nav_->addGeometrySource(addSolidBoxColliders);
    world_->addSystem(nav_.get());
    commit_ = std::make_unique<StoreCommit>(*store_);
    world_->addSystem(commit_.get());
    world_->loadScene(restaurantScene(setup.scene));
    // Normally the backend client starts the ad layer once the game-data document has arrived.
    if (setup.ads.startWithoutBackend) ORVETH::OV::OV_GlobalRef::Init();
}

GameSession::~GameSession() {
    // Transfers in flight end now (their callbacks are dropped) and the remote-config worker is
    // joined while the components it may call still exist; then the scene goes, while the systems
    // its components talk to still exist.
    rest_->shutdown();
    world_->removeSystem(remoteConfig_.get());
    remoteConfig_.reset();
    world_.reset();
    rest_.reset();
    input_.setPressTaker(nullptr);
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
