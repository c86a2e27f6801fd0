#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/BackendSettings.h"
#include "app/AdsSettings.h"
#include "app/BridgeAdPlacements.h"
#include "scene/RestaurantScene.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/input/PlatformEvent.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"

namespace sp {

class PhysicsSystem;
class TweenSystem;
class NavSystem;
class PlayerBot;
class RestClient;
class RemoteConfigSdk;
class AdNetwork;
class AdScreen;
class GameManager;
class PlayerController;
class ReplayRecorder;
class ReplayPlayer;
class ReplayWriter;
struct ReplayRecord;

/// One running game: the store, input, the world with its engine systems (the REST client and the
/// remote-config SDK's stand-in, whose completions run at the start of a frame, physics, tweens,
/// navigation, the store's per-frame commit, the player bot when asked for) and the restaurant
/// scene. The headless runner, the window, tests and benchmarks all build the game through it.
class GameSession {
public:
    struct Setup {
        std::optional<std::string> savePath;  ///< absent: an in-memory store
        uint64_t seed = 1;
        SceneConfig scene;
        bool autoplay = false;
        AudioDevice* audio = nullptr;  ///< null: a recording null device
        /// Where the backend client's services are; the defaults set none.
        ServicesSettings services;
        /// What the remote-config SDK's stand-in fetches; the defaults fetch nothing.
        RemoteConfigSettings remoteConfig;
        AdsSettings ads;               ///< ad units, the simulated ads network, start without backend
        /// Work only the eye sees (poses, trail, billboards, canvas layout); off when nothing is shown.
        bool visuals = true;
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
    RestClient& rest() { return *rest_; }
    RemoteConfigSdk& remoteConfig() { return *remoteConfig_; }
    /// The simulated ads network (the ads SDK's stand-in) and what it shows on the screen.
    AdNetwork& ads() { return *ads_; }
    AdScreen& adScreen() { return *adScreen_; }

    /// One frame of dt seconds (recorded when a recording runs).
    void step(float dt);
    /// The window's events: pointer, keys and size changes go to input (InputBridge); going to
    /// the background and coming back to setInBackground. False when the window asked to close.
    bool handleWindowEvents(const std::vector<PlatformEvent>& events);
    /// To the background: game time stops (the loop steps no frame while the world is paused),
    /// the sound stops, and what the last frames changed is written to the store file at once,
    /// so a kill in the background loses nothing. Back: time and sound go on.
    void setInBackground(bool background);
    /// The text for the bottom of the screen while world's store takes no writes (the log's
    /// error line says why), else empty: the source of RenderExtractor's notice.
    static std::string saveNotice(World& world);
    /// Fixed 1/60 s frames until the game clock reaches seconds (or a guard on frames trips when
    /// game time stands still), or until *stop turns true between two frames. seconds may be
    /// infinite: then only stop ends the run.
    void runFor(double seconds, const std::atomic<bool>* stop = nullptr);

    // ---- record and replay (docs/replay.md) ----
    /// Records the session from the next frame on into writer (whose header the caller wrote).
    void startRecording(std::unique_ptr<ReplayWriter> writer);
    /// The recording, or null.
    ReplayRecorder* recorder() { return recorder_.get(); }
    /// The window's events, before they go to the input bridge: a recording notes the app's
    /// going to the background and coming back (the input itself is recorded as it is latched).
    void noteWindowEvents(const std::vector<PlatformEvent>& events);
    /// Plays record into this session (built from the record's set-up and starting save, without
    /// the bot) instead of live input, network answers and ad outcomes. record must outlive it.
    void startReplay(const ReplayRecord& record);
    /// The replay, or null.
    ReplayPlayer* replayer() { return player_.get(); }
    /// A checksum of the game's state: clocks, money, the run's counters, the cook's position.
    uint64_t stateChecksum();
    /// Frames between two recorded checksums.
    static constexpr uint32_t kCheckPeriod = 60;

private:
    class StoreCommit;
    class AdScreenSync;
    std::unique_ptr<PrefStore> store_;
    Input input_;
    NullAudioDevice nullAudio_;
    std::unique_ptr<World> world_;
    std::unique_ptr<PlayerBot> bot_;
    std::unique_ptr<PhysicsSystem> physics_;
    std::unique_ptr<TweenSystem> tweens_;
    std::unique_ptr<NavSystem> nav_;
    std::unique_ptr<StoreCommit> commit_;
    std::unique_ptr<RestClient> rest_;
    std::unique_ptr<RemoteConfigSdk> remoteConfig_;
    std::unique_ptr<AdNetwork> ads_;
    std::unique_ptr<AdScreen> adScreen_;
    std::unique_ptr<AdScreenSync> adScreenSync_;
    BridgeAdPlacements adPlacements_;  ///< installed for the game's components while the session lives
    std::unique_ptr<ReplayRecorder> recorder_;
    std::unique_ptr<ReplayPlayer> player_;
    // What the state checksum reads, found again after a scene reload.
    Ref<GameManager> checkedMoney_;
    Ref<PlayerController> checkedCook_;
};

}  // namespace sp
