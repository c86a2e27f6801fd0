#include "app/GameApp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <limits>
#include <signal.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/BackendSettings.h"
#include "app/AdsSettings.h"
#include "app/GameIdentity.h"
#include "app/GameSession.h"
#include "scene/RestaurantScene.h"
#include "bot/EconomyTimeline.h"
#include "restaurant/OfflineEarnings.h"
#include "bot/RunReport.h"
#include "app/Settings.h"
#include "app/SessionReplay.h"
#include "engine/replay/ReplayPlayer.h"
#include "engine/replay/ReplayReader.h"
#include "engine/replay/ReplayRecorder.h"
#include "engine/replay/ReplayWriter.h"
#include "engine/core/FileKind.h"
#include "engine/core/Log.h"
#include "engine/device/JavaBridge.h"
#include "engine/device/Vibration.h"
#include "engine/json/JsonError.h"
#include "engine/json/JsonNode.h"
#include "engine/json/JsonWriter.h"
#include "engine/prefs/PrefStore.h"

#ifdef SUNPETAL_HAS_DESKTOP
#include "engine/platform/sdl2/DesktopWindow.h"
#include "engine/platform/sdl2/FramePacer.h"
#include "engine/platform/gl3/GlRenderer.h"
#include "engine/platform/sdl2/SdlAudioDevice.h"
#include "engine/ads_sdk/AdScreen.h"
#include "engine/render/RenderExtractor.h"
#include "engine/render/RenderList.h"
#endif

namespace sp {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> gInterrupted{false};

void onInterrupt(int) { gInterrupted.store(true, std::memory_order_relaxed); }

// SIGINT and SIGTERM set a flag that the headless loop checks between frames, while it lives.
class InterruptStop {
public:
    InterruptStop() {
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~InterruptStop() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    InterruptStop(const InterruptStop&) = delete;
    InterruptStop& operator=(const InterruptStop&) = delete;
    const std::atomic<bool>& flag() const { return gInterrupted; }

private:
    struct sigaction oldInt_ {}, oldTerm_ {};
};

// Start-up failures that leave everything as it was: one error line (and a message box when
// the game was to open a window), exit status 2.
int failAtStart(const Options& options, const std::string& message, bool log = true) {
    if (log) Log::error(message);
#ifdef SUNPETAL_HAS_DESKTOP
    if (!options.headless) DesktopWindow::showError(GameIdentity::kTitle, message);
#else
    (void)options;
#endif
    return 2;
}

uint64_t clockSeed() {
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

void printReport(GameSession& session, Clock::time_point start, uint64_t seed) {
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    RunReport r = RunReport::collect(session.world(), wall, seed);
    std::fflush(stderr);
    std::printf("%s\n", r.toJson().c_str());
    std::fflush(stdout);
}

// How a replay's run ended, told on stderr: a file cut off by a crash or a kill, and the first
// frame where the replay left the record.
void reportReplayEnd(const std::string& path, const ReplayRecord& record, const ReplayPlayer& player) {
    if (!record.complete)
        std::fprintf(stderr, "sunpetal-diner: replay: %s was cut off (no end mark); replayed its %lld whole frames\n",
                     path.c_str(), static_cast<long long>(record.frames.size()));
    if (player.divergedAt() >= 0)
        std::fprintf(stderr, "sunpetal-diner: replay: warning: the replay left the record at frame %lld: %s\n",
                     static_cast<long long>(player.divergedAt()), player.divergence().c_str());
}

#ifdef SUNPETAL_HAS_DESKTOP
double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void saveWindowedBugReport(GameSession& session) {
    std::string error;
    if (auto path = saveSessionBugReport(session, &error))
        Log::info("bug report saved: " + *path);
    else
        Log::error(error);
}

// The windowed replay's controls: Space pauses and resumes, Right (or ".") plays one frame while
// paused, 1 / 2 / 3 / 4 play at 1x / 2x / 4x / 8x.
struct ReplayControls {
    bool paused = false;
    int speed = 1;
    int steps = 0;  ///< single steps asked for while paused
    double budget = 0.0;  ///< recorded game time due to be played

    void key(const std::string& name) {
        if (name == "space") paused = !paused;
        else if ((name == "right" || name == ".") && paused) ++steps;
        else if (name == "1") speed = 1;
        else if (name == "2") speed = 2;
        else if (name == "3") speed = 4;
        else if (name == "4") speed = 8;
    }
};

int runWindowed(const Options& options, const Settings& settings, GameSession::Setup setup,
                std::unique_ptr<PrefStore> store, Clock::time_point processStart, uint64_t seed,
                std::unique_ptr<ReplayWriter> writer, const ReplayRecord* replay, EconomyTimeline* timeline) {
    DesktopWindow::Options wo;
    wo.title = GameIdentity::kTitle;
    wo.vsync = !options.timing;
    wo.gles = options.gles || settings.gles;
    if (settings.display.width > 0) wo.width = settings.display.width;
    if (settings.display.height > 0) wo.height = settings.display.height;
    wo.samples = settings.display.msaa;
    std::string error;
    auto window = DesktopWindow::open(wo, &error);
    if (!window) {
        Log::error("cannot open the game window: " + error + " (use --headless to run without one)");
        return 1;
    }
    GlRenderer renderer;
    // Compiled shader programs are kept in the user's cache folder between runs.
    renderer.setProgramCacheFolder(GlProgramCache::defaultFolder(GameIdentity::kFolder));
    if (!renderer.init(&error)) {
        Log::error("cannot start the renderer: " + error);
        return 1;
    }
    const GlProgramCache::Counts& programs = renderer.programCounts();
    Log::info("GL programs: " + std::to_string(programs.loaded) + " from the cache, " +
              std::to_string(programs.compiled) + " compiled");
    Log::info(std::string(renderer.gles() ? "OpenGL ES" : "OpenGL") + " renderer: " + window->glRenderer());
    SdlAudioDevice audio;
    DesktopVibration vibration;
    Vibration::setBackend(&vibration);
    setup.audio = &audio;
    setup.scene.withSoundSamples = true;
    // The world is set up on a second thread while this one has the driver build its shader
    // variants for the first frame's draw states: on software GL each takes a good part of the
    // start, and only the first frame needs both. The warm-up draws no text, so the world may
    // measure its texts meanwhile.
    auto settingUp = std::async(std::launch::async, [&setup, &store] {
        return std::make_unique<GameSession>(setup, std::move(store));
    });
    renderer.warmUp(window->drawableSize());
    const std::unique_ptr<GameSession> started = settingUp.get();
    GameSession& session = *started;
    if (timeline) session.world().addSystem(timeline);
    if (writer) session.startRecording(std::move(writer));
    if (replay) session.startReplay(*replay);
    ReplayControls controls;
    RenderExtractor extractor;
    extractor.setNoticeSource([&session] { return GameSession::saveNotice(session.world()); });
    extractor.addContributor([&session](World&, RenderList& list) {
        session.adScreen().draw(list);  // the ads' views lie above the game's HUD
    });
    RenderList list;

    glm::ivec2 viewport = window->drawableSize();
    session.input().setScreenSize(glm::vec2(viewport));
    // A phone reports its density; a desktop monitor's says nothing about finger sizes.
    float dpi = settings.display.dpi;
#ifdef __ANDROID__
    if (dpi <= 0.f) dpi = window->displayDpi();
#endif
    session.input().setScreenDpi(dpi);
    SafeInsets insets;
    insets.top = settings.display.notchInset;
    session.input().setSafeInsets(insets);
    auto last = Clock::now();
    bool firstPresented = false;
    std::int64_t framesAfterFirst = 0;  // presented since the first, the pacing log's count
    double firstFrameMs = 0.0;
    std::vector<double> frameMs, clearMs;
    // Phases of the timed frame: simulation step, extraction, drawing (GL calls), present + finish.
    std::vector<double> stepMs, extractMs, drawMs, presentMs;
    auto msSince = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };
    auto timeClearFrame = [&] {
        const auto t0 = Clock::now();
        renderer.clearOnly(list.clearColor, viewport);
        window->present();
        renderer.finish();
        return msSince(t0);
    };
    // Where the swap does not wait for the display (a virtual display, vsync off in the driver)
    // the loop holds the display's rate itself, so a running game costs the CPU of its frames
    // and no more. Timing runs measure the frames unthrottled.
    const int displayHz = window->displayRefreshRate();
    FramePacer pacer(FramePacer::targetFor(displayHz));
    const double limit = options.seconds ? *options.seconds : -1.0;
    int exitStatus = 0;
    for (;;) {
        // In the background the game stands still: no steps, and one frame per event or 0.1 s.
        // In the foreground each frame waits for its slot.
        if (!options.timing) {
            if (window->paused()) {
                window->waitForEvent(100);
                pacer.restart();
            } else {
                pacer.wait();
            }
        }
        std::vector<PlatformEvent> events = window->pollEvents();
        bool quit = false;
        if (replay) {
            // A replay takes no input of its own: the keys drive its controls, a quit ends it.
            for (const PlatformEvent& e : events) {
                if (e.type == PlatformEvent::Type::Quit) quit = true;
                if (e.type == PlatformEvent::Type::KeyDown) controls.key(e.key);
            }
            if (quit) break;
        } else {
            session.noteWindowEvents(events);
            // The developer key F9 keeps the rolling record as a bug report.
            for (const PlatformEvent& e : events) {
                if (e.type == PlatformEvent::Type::KeyDown && e.key == "f9" && setup.scene.developerKeys)
                    saveWindowedBugReport(session);
            }
            if (!session.handleWindowEvents(events)) break;
        }
        viewport = window->drawableSize();
        const auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        dt = std::clamp(dt, 0.f, 0.1f);
        if (options.timing) dt = 1.f / 60.f;
        bool finalFrame = limit >= 0.0 && session.world().time().time + dt + 1e-9 >= limit;
        const auto frameStart = Clock::now();
        if (ReplayPlayer* player = session.replayer()) {
            // The recorded frames whose game time the clock has reached at the chosen speed (at
            // most a quarter second behind), or one per single step while paused.
            if (controls.paused) {
                for (int n = std::exchange(controls.steps, 0); n > 0 && player->stepFrame(); --n) {
                }
                controls.budget = 0.0;
            } else {
                controls.budget = std::min(controls.budget + static_cast<double>(dt) * controls.speed, 0.25 * controls.speed);
                while (!player->done() && controls.budget >= player->nextStep()) {
                    controls.budget -= player->nextStep();
                    player->stepFrame();
                }
            }
            finalFrame = player->done();
        } else if (!session.world().paused()) {
            session.step(dt);
        }
        const auto extractStart = Clock::now();
        extractor.extract(session.world(), viewport, list);
        const auto drawStart = Clock::now();
        renderer.draw(list, viewport);
        if (finalFrame && options.screenshotPath) {
            std::string why;
            if (!renderer.saveScreenshot(*options.screenshotPath, viewport, &why)) {
                Log::error("the screenshot was not written: " + why);
                exitStatus = 1;
            }
        }
        const auto presentStart = Clock::now();
        window->present();
        if (options.timing) {
            renderer.finish();
            frameMs.push_back(msSince(frameStart));
            stepMs.push_back(std::chrono::duration<double, std::milli>(extractStart - frameStart).count());
            extractMs.push_back(std::chrono::duration<double, std::milli>(drawStart - extractStart).count());
            drawMs.push_back(std::chrono::duration<double, std::milli>(presentStart - drawStart).count());
            presentMs.push_back(msSince(presentStart));
        }
        if (firstPresented) {
            ++framesAfterFirst;
        } else {
            firstPresented = true;
            firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - processStart).count();
            // The schedule starts after the first frame, which compiles the shaders.
            pacer.restart();
            if (!options.timing) {
                char line[160];
                std::snprintf(line, sizeof line, "frame pacing: at most %.1f frames a second (display: %s)",
                              pacer.framesPerSecond(),
                              displayHz > 0 ? (std::to_string(displayHz) + " Hz").c_str() : "rate not reported");
                Log::info(line);
            }
        }
        // For comparison, each timed game frame is followed by a frame that only clears and
        // presents, so both kinds are measured under the same machine load.
        if (options.timing) clearMs.push_back(timeClearFrame());
        if (finalFrame) break;
    }
    if (options.timing) {
        while (clearMs.size() < 30) clearMs.push_back(timeClearFrame());
        const double full = median(frameMs), clear = median(clearMs);
        JsonWriter w;
        w.beginObject();
        const auto put = [&w](const char* key, double value, int decimals) {
            w.key(key);
            w.value(value, decimals);
        };
        put("frame_ms_median", full, 3);
        put("clear_ms_median", clear, 3);
        put("frame_ratio", clear > 0 ? full / clear : 0.0, 2);
        put("first_frame_ms", firstFrameMs, 1);
        w.key("frames");
        w.value(static_cast<std::uint64_t>(frameMs.size()));
        put("step_ms_median", median(stepMs), 3);
        put("extract_ms_median", median(extractMs), 3);
        put("draw_ms_median", median(drawMs), 3);
        put("present_ms_median", median(presentMs), 3);
        w.endObject();
        std::printf("%s\n", w.spacedLine().c_str());
    }
    if (!options.timing)
        Log::info("frame pacing: " + std::to_string(framesAfterFirst) + " frames after the first, " +
                  std::to_string(pacer.lateFrames()) + " of them past their slot");
    if (ReplayRecorder* recorder = session.recorder()) recorder->finish();
    if (replay) reportReplayEnd(*options.replayPath, *replay, *session.replayer());
    if (options.report) printReport(session, processStart, seed);
    Vibration::setBackend(nullptr);
    return exitStatus;
}
#endif

}  // namespace

namespace {

// Applies the settings and the options that steer the game to setup (the device profile goes to
// the phone bridge's stand-in). A bad section is a bad settings file: its message, and the game
// does not start on it.
std::optional<std::string> applySettings(const Settings& settings, const std::string& settingsPath,
                                         const ReplaySetup& steer, GameSession::Setup& setup) {
    JavaBridge::global().setDesktopPackageName(GameIdentity::kPackageName);
    if (!settings.device.is_null()) {
        try {
            JavaBridge::global().loadProfile(JsonNode::parse(settings.device.dump()));
        } catch (const JsonError& e) {
            return std::string("settings: the device profile cannot be read: ") + e.what();
        }
    }
    // Where the backend's services are, what remote configuration fetches and how the simulated
    // ads network behaves.
    if (!settings.services.is_null()) {
        try {
            setup.services = readServicesSettings(settings.services);
        } catch (const BackendSettingsError& e) {
            return "settings file " + settingsPath + ": " + e.what();
        }
    }
    if (!settings.remoteConfig.is_null()) {
        try {
            setup.remoteConfig = readRemoteConfigSettings(settings.remoteConfig);
        } catch (const BackendSettingsError& e) {
            return "settings file " + settingsPath + ": " + e.what();
        }
    }
    if (!settings.ads.is_null()) {
        if (auto error = AdsSettings::parse(settings.ads, setup.ads))
            return "settings file " + settingsPath + ": the ads section cannot be used (" + *error + ")";
    }
    setup.autoplay = steer.autoplay;
    setup.scene.developerKeys = steer.devKeys || settings.developerKeys;
    setup.scene.stressTables = steer.stressTables;
    setup.scene.stressWaiters = steer.stressWaiters;
    // Time away is measured to the wall clock of this start (the recorded one in a replay).
    setup.scene.awaySeconds = steer.awaySeconds;
    setup.scene.startWallClock = steer.wallClock;
    return std::nullopt;
}

// The whole file as text (a settings file already read once by Settings::load, so it exists).
std::optional<std::string> fileText(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string text;
    char buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

// Headless: no window, no sound device; the game's log lines are kept off the terminal (errors
// still show) so a long run is not slowed by them. Ctrl-C (or SIGTERM) ends the run after the
// frame in progress; that frame is committed like any other and the report is printed.
int runHeadless(const Options& options, GameSession::Setup& setup, std::unique_ptr<PrefStore> store,
                Clock::time_point start, uint64_t seed, std::unique_ptr<ReplayWriter> writer,
                const ReplayRecord* replay, EconomyTimeline* timeline) {
    Log::setEchoLevel(options.logLevel.value_or(LogLine::Channel::Warning));
    HeadlessVibration vibration;
    Vibration::setBackend(&vibration);
    // Nothing is shown: poses, the guide's trail, billboards and the canvas's layout are skipped.
    setup.visuals = false;
    {
        // Ctrl-C or SIGTERM from here on ends the run after the frame in progress, also when it
        // comes while the session is still being set up (its network requests already under way).
        InterruptStop interrupt;
        GameSession session(setup, std::move(store));
        if (timeline) session.world().addSystem(timeline);
        if (replay) {
            session.startReplay(*replay);
            ReplayPlayer& player = *session.replayer();
            while (!interrupt.flag().load(std::memory_order_relaxed) && player.stepFrame()) {
            }
            reportReplayEnd(*options.replayPath, *replay, player);
        } else {
            if (writer) session.startRecording(std::move(writer));
            session.runFor(options.seconds ? *options.seconds : std::numeric_limits<double>::infinity(),
                           &interrupt.flag());
            if (ReplayRecorder* recorder = session.recorder()) recorder->finish();
        }
        if (options.report) printReport(session, start, seed);
    }
    Vibration::setBackend(nullptr);
    return 0;
}

// --replay PATH: the session of the file again, from its own seed, settings and starting save
// (copied into a store in memory: no save file is opened or written).
int runReplay(const Options& options, Clock::time_point start) {
    const std::string& path = *options.replayPath;
    ReplayRecord record;
    ReplayReadError readError;
    if (!ReplayReader::load(path, record, &readError))
        return failAtStart(options, "replay: " + path + ": " + readError.message);
    if (record.header.gameVersion != versionText())
        return failAtStart(options, "replay: " + path + ": it was recorded by " + record.header.gameVersion + "; this is " +
                                        versionText() + ", which cannot replay it exactly");
    const std::optional<ReplaySetup> steer = ReplaySetup::fromJson(record.header.setup);
    if (!steer) return failAtStart(options, "replay: " + path + ": the replay file is damaged in its header (set-up)");
    Settings settings;
    if (steer->settingsText) {
        try {
            settings = Settings::parse(*steer->settingsText);
        } catch (const SettingsError& e) {
            return failAtStart(options, "replay: " + path + ": its settings cannot be read: " + e.what());
        }
    }
    GameSession::Setup setup;
    if (auto error = applySettings(settings, steer->settingsPath, *steer, setup))
        return failAtStart(options, "replay: " + path + ": " + *error);
    // The bot's input is in the record: it does not play again.
    setup.autoplay = false;
    setup.seed = record.header.seed;
    setup.savePath.reset();
    // The economy timeline of the replayed session, when asked for.
    std::unique_ptr<EconomyTimeline> timeline;
    if (options.timelinePath) {
        std::string error;
        timeline = EconomyTimeline::open(*options.timelinePath, error);
        if (!timeline) return failAtStart(options, error);
    }
    auto store = std::make_unique<PrefStore>();
    store->setEntries(saveEntries(record.header));
    store->commitFrame();
    Log::info("replay: " + path + ", " + std::to_string(record.frames.size()) + " frames, seed " +
              std::to_string(record.header.seed));
    if (!options.headless) {
#ifdef SUNPETAL_HAS_DESKTOP
        return runWindowed(options, settings, setup, std::move(store), start, record.header.seed, nullptr, &record,
                           timeline.get());
#else
        Log::error("this build has no window back-end; run with --headless");
        return 1;
#endif
    }
    return runHeadless(options, setup, std::move(store), start, record.header.seed, nullptr, &record, timeline.get());
}

}  // namespace

int runGame(const Options& options) {
    const auto start = Clock::now();
    // Headless runs lower the echo to warnings once they start; the start-up lines (the seed, the
    // settings file) are shown either way unless --log says otherwise.
    Log::setEchoLevel(options.logLevel.value_or(LogLine::Channel::Info));
    if (options.screenshotPath) {
        if (auto why = screenshotPathProblem(*options.screenshotPath))
            return failAtStart(options, "--screenshot " + *options.screenshotPath + " cannot be written: " + *why);
    }
    if (options.replayPath) return runReplay(options, start);
    // The settings: --settings PATH, else the per-user file when there is one. A bad file stops
    // the game here, before anything is opened, shown or saved.
    const std::optional<std::string> fallback = Settings::defaultPath();
    std::optional<std::string> given = options.settingsPath;
    if (!given && fallback) {
        // The per-user file is optional: one that cannot be reached (a folder on the way that this
        // user may not search or read, as under another user's home) is a warning, and the game
        // starts with the defaults. A file given on the command line must be readable.
        const FileKind kind = fileKindAt(*fallback);
        std::string unreachable = kind == FileKind::Other ? unreachableReason(*fallback) : std::string();
        if (kind == FileKind::Regular && ::access(fallback->c_str(), R_OK) != 0 && errno == EACCES)
            unreachable = std::strerror(errno);
        if (!unreachable.empty()) {
            Log::warning("settings: the settings file " + *fallback + " cannot be reached (" + unreachable +
                         "); starting without it");
        } else if (kind != FileKind::Missing) {
            given = fallback;
        }
    }
    const std::string settingsPath = given.value_or("");
    Settings settings;
    ReplaySetup steer;
    steer.autoplay = options.autoplay;
    steer.devKeys = options.devKeys;
    steer.stressTables = options.stressTables;
    steer.stressWaiters = options.stressWaiters;
    steer.settingsPath = settingsPath;
    steer.awaySeconds = options.awaySeconds.value_or(-1.0);
    steer.wallClock = OfflineEarnings::wallNow();
    if (given) {
        try {
            settings = Settings::load(settingsPath);
        } catch (const SettingsError& e) {
            return failAtStart(options, e.what());
        }
        Log::info("settings: read " + settingsPath);
        steer.settingsText = fileText(settingsPath);
    } else {
        Log::info("settings: no settings file" + (fallback ? " (looked for " + *fallback + ")" : std::string()) +
                  "; using the defaults");
    }
    const uint64_t seed = options.seed ? *options.seed : clockSeed();
    Log::info("seed " + std::to_string(seed));

    GameSession::Setup setup;
    if (auto error = applySettings(settings, settingsPath, steer, setup)) return failAtStart(options, *error);
    setup.savePath = options.savePath ? *options.savePath : PrefStore::defaultPath(GameIdentity::kFolder);
    setup.seed = seed;
    // The economy timeline's file: one that cannot be written stops the game here.
    std::unique_ptr<EconomyTimeline> timeline;
    if (options.timelinePath) {
        std::string error;
        timeline = EconomyTimeline::open(*options.timelinePath, error);
        if (!timeline) return failAtStart(options, error);
    }

    // The save: a path that is not a save file, or one in use by another copy of the game, stops
    // the game here with nothing written (the store has logged why).
    auto store = std::make_unique<PrefStore>(*setup.savePath);
    if (store->refused()) return failAtStart(options, store->refusal(), false);
    // Quitting and going to the background write at once, whatever the interval.
    store->setCommitInterval(GameIdentity::kSaveIntervalSeconds);

    // The recording starts from the save as it is now. The windowed game always keeps one (the
    // rolling record beside the save, for bug reports); --record names the file.
    std::unique_ptr<ReplayWriter> writer;
    std::optional<std::string> recordPath = options.recordPath;
    const bool rolling = !recordPath && !options.headless;
    if (rolling) {
        // The last session's record survives one start (a crash's record is still there to save).
        recordPath = rollingRecordPath(*setup.savePath);
        keepPreviousRecord(*recordPath);
    }
    if (recordPath) {
        ReplayHeader header = makeReplayHeader(seed, steer, *store);
        header.gameVersion = versionText();
        header.checkPeriod = GameSession::kCheckPeriod;
        std::string error;
        writer = ReplayWriter::create(*recordPath, header, &error);
        if (!writer && !rolling) return failAtStart(options, error);
        // Without the rolling record the game plays on: only bug reports are lost.
        if (!writer) Log::info(error + " (no bug reports in this session)");
    }

    if (!options.headless) {
#ifdef SUNPETAL_HAS_DESKTOP
        return runWindowed(options, settings, setup, std::move(store), start, seed, std::move(writer), nullptr,
                           timeline.get());
#else
        Log::error("this build has no window back-end; run with --headless");
        return 1;
#endif
    }
    return runHeadless(options, setup, std::move(store), start, seed, std::move(writer), nullptr, timeline.get());
}

}  // namespace sp
