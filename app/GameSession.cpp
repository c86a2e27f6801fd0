#include "app/GameSession.h"

#include "app/GameFonts.h"
#include "app/GameIdentity.h"

#include "ads/OVAdBridge.h"
#include "ads/OVAdmobManager.h"
#include "ads/OV_AdPlay.h"
#include "ads/OV_GlobalRef.h"
#include "bot/PlayerBot.h"

#include <limits>

#include "backend/API_Manager.h"
#include "backend/FirebaseRCManager.h"
#include "engine/ads_sdk/AdNetwork.h"
#include "engine/ads_sdk/AdScreen.h"
#include "engine/core/Random.h"
#include "engine/input/InputBridge.h"
#include "engine/nav/NavColliderGeometry.h"
#include "engine/nav/NavSystem.h"
#include "engine/net/RestClient.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/remote_config/RemoteConfigSdk.h"
#include "engine/replay/ReplayPlayer.h"
#include "engine/replay/ReplayRecorder.h"
#include "restaurant/GameManager.h"
#include "restaurant/PlayerController.h"
#include "engine/tween/TweenSystem.h"
#include "restaurant/RunStats.h"

namespace sp {

/// Commits the store at the end of every frame: all of one frame's changes in one transaction
/// (or, when the store paces its commits, those of the frames since the last write).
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
    // The HUD measures its texts with the UI font, headless and windowed alike.
    GameFonts::load();
    // The ad package's process-wide state starts afresh with every game.
    ORVETH::OV::OV_GlobalRef::ResetForNewRun();
    ORVETH::OV::OV_AdPlay::ResetForNewRun();
    ORVETH::OV::API_Manager::ResetForNewRun();
    // The backend client knows nothing of ads: its two signals are what start and pace the ad
    // layer (a processed game-data document starts it, a fetched interval text paces it).
    ORVETH::OV::API_Manager::OnGameDataProcessed = [] { ORVETH::OV::OV_GlobalRef::Init(); };
    ORVETH::OV::FirebaseRCManager::OnAdIntervalFetched = [](const std::string& text) {
        return ORVETH::OV::OV_GlobalRef::InitAdInterval(text);
    };
    AdPlacements::install(&adPlacements_);
    ORVETH::OV::OVAdmobManager::DefaultUnitIds = {setup.ads.bannerUnit, setup.ads.interstitialUnit,
                                                  setup.ads.rewardedUnit, setup.ads.appOpenUnit};
    Random::global().reseed(setup.seed);
    world_ = std::make_unique<World>();
    world_->random().reseed(setup.seed);
    world_->setVisualsWanted(setup.visuals);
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
    // As on a phone, an open full-screen ad holds the audio focus: the game's sound pauses (with
    // a short fade) and resumes where it was when the ad closes.
    ads_->setAudioFocusListener([world = world_.get()](bool held) {
        if (AudioDevice* audio = world->audio()) audio->setAudioFocus(held);
    });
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
    // Normally the ad layer starts once the backend client has processed the game-data document.
    if (setup.ads.startWithoutBackend) ORVETH::OV::OV_GlobalRef::Init();
}

GameSession::~GameSession() {
    player_.reset();
    recorder_.reset();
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
    if (store_) store_->commitNow();
    ORVETH::OV::API_Manager::OnGameDataProcessed = nullptr;
    ORVETH::OV::FirebaseRCManager::OnAdIntervalFetched = nullptr;
    if (AdPlacements::current() == &adPlacements_) AdPlacements::install(nullptr);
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
        step(kFrame);
    }
}

void GameSession::step(float dt) {
    world_->step(dt);
    if (recorder_) recorder_->frameDone(dt);
}

void GameSession::startRecording(std::unique_ptr<ReplayWriter> writer) {
    recorder_ = std::make_unique<ReplayRecorder>(std::move(writer), input_, *rest_, *ads_, kCheckPeriod,
                                                 [this] { return stateChecksum(); });
}

void GameSession::noteWindowEvents(const std::vector<PlatformEvent>& events) {
    if (!recorder_) return;
    for (const PlatformEvent& e : events) {
        if (e.type == PlatformEvent::Type::Pause) recorder_->notePause(true);
        if (e.type == PlatformEvent::Type::Resume) recorder_->notePause(false);
    }
}

bool GameSession::handleWindowEvents(const std::vector<PlatformEvent>& events) {
    bool keepRunning = true;
    for (const PlatformEvent& e : events) {
        switch (e.type) {
            case PlatformEvent::Type::Pause:
                setInBackground(true);
                break;
            case PlatformEvent::Type::Resume:
                setInBackground(false);
                break;
            case PlatformEvent::Type::Quit:
                keepRunning = false;
                break;
            default:
                InputBridge::forward(e, input_);
                break;
        }
    }
    return keepRunning;
}

void GameSession::setInBackground(bool background) {
    world_->setPaused(background);
    if (world_->audio()) world_->audio()->setPaused(background);
    if (background && world_->hasPrefs()) world_->prefs().commitNow();
}

std::string GameSession::saveNotice(World& world) {
    if (world.hasPrefs() && !world.prefs().saving()) return GameIdentity::kSaveNotice;
    return {};
}

void GameSession::startReplay(const ReplayRecord& record) {
    player_ = std::make_unique<ReplayPlayer>(record, *world_, input_, *rest_, *ads_, [this] { return stateChecksum(); },
                                             [this](float dt) { step(dt); });
}

uint64_t GameSession::stateChecksum() {
    // FNV-1a over the bits of what a diverging game changes soonest.
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    const GameTime& t = world_->time();
    mix(&t.time, sizeof t.time);
    mix(&t.unscaledTime, sizeof t.unscaledTime);
    mix(&t.frameCount, sizeof t.frameCount);
    const int64_t objects = static_cast<int64_t>(world_->objectCount());
    mix(&objects, sizeof objects);
    const RunStats& s = RunStats::get();
    for (int64_t v : {s.customersSpawned, s.customersServed, s.dishesServedPlayer, s.dishesServedWaiters,
                      s.billsCollected, s.purchases, s.rewardsPaid, s.seatWalks, s.carriedMax})
        mix(&v, sizeof v);
    if (!checkedMoney_) checkedMoney_ = world_->findFirst<GameManager>();
    if (!checkedCook_) checkedCook_ = world_->findFirst<PlayerController>();
    if (const GameManager* gm = checkedMoney_.get()) mix(&gm->collectedMoney, sizeof gm->collectedMoney);
    if (const PlayerController* pc = checkedCook_.get()) {
        const glm::vec3 p = pc->object().position();
        mix(&p, sizeof p);
    }
    return h;
}

}  // namespace sp
