#include "app/GameApp.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <limits>
#include <signal.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/BackendSettings.h"
#include "app/AdsSettings.h"
#include "app/GameIdentity.h"
#include "app/GameSession.h"
#include "scene/RestaurantScene.h"
#include "bot/RunReport.h"
#include "app/Settings.h"
#include "engine/core/FileKind.h"
#include "engine/core/Log.h"
#include "engine/device/JavaBridge.h"
#include "engine/device/Vibration.h"
#include "engine/json/JsonError.h"
#include "engine/json/JsonNode.h"
#include "engine/json/JsonWriter.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/TextMetrics.h"

#ifdef SUNPETAL_HAS_DESKTOP
#include "engine/platform/sdl2/DesktopInputBridge.h"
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

#ifdef SUNPETAL_HAS_DESKTOP
double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int runWindowed(const Options& options, const Settings& settings, GameSession::Setup setup,
                std::unique_ptr<PrefStore> store, Clock::time_point processStart, uint64_t seed) {
    DesktopWindow::Options wo;
    wo.title = GameIdentity::kTitle;
    wo.vsync = !options.timing;
    wo.gles = options.gles || settings.gles;
    if (settings.display.width > 0) wo.width = settings.display.width;
    if (settings.display.height > 0) wo.height = settings.display.height;
    std::string error;
    auto window = DesktopWindow::open(wo, &error);
    if (!window) {
        Log::error("cannot open the game window: " + error + " (use --headless to run without one)");
        return 1;
    }
    GlRenderer renderer;
    if (!renderer.init(&error)) {
        Log::error("cannot start the renderer: " + error);
        return 1;
    }
    Log::info(std::string(renderer.gles() ? "OpenGL ES" : "OpenGL") + " renderer: " + window->glRenderer());
    // HUD layout measures texts as this renderer draws them.
    TextMetrics::setMeasurer([&renderer](const std::string& text, int px, bool bold, bool outline) {
        return renderer.textWidth(text, px, bold, outline);
    });
    SdlAudioDevice audio;
    DesktopVibration vibration;
    Vibration::setBackend(&vibration);
    setup.audio = &audio;
    setup.scene.withSoundSamples = true;
    GameSession session(setup, std::move(store));
    RenderExtractor extractor;
    extractor.setSaveNotice(GameIdentity::kSaveNotice);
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
        if (!DesktopInputBridge::forward(window->pollEvents(), session.input(), &session.world())) break;
        viewport = window->drawableSize();
        const auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        dt = std::clamp(dt, 0.f, 0.1f);
        if (options.timing) dt = 1.f / 60.f;
        const bool finalFrame = limit >= 0.0 && session.world().time().time + dt + 1e-9 >= limit;
        const auto frameStart = Clock::now();
        if (!session.world().paused()) session.step(dt);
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
    if (options.report) printReport(session, processStart, seed);
    Vibration::setBackend(nullptr);
    TextMetrics::setMeasurer({});
    return exitStatus;
}
#endif

}  // namespace

int runGame(const Options& options) {
    const auto start = Clock::now();
    // The settings: --settings PATH, else the per-user file when there is one. A bad file stops
    // the game here, before anything is opened, shown or saved.
    const std::optional<std::string> fallback = Settings::defaultPath();
    std::optional<std::string> given = options.settingsPath;
    if (!given && fallback && fileKindAt(*fallback) != FileKind::Missing) given = fallback;
    const std::string settingsPath = given.value_or("");
    Settings settings;
    if (given) {
        try {
            settings = Settings::load(settingsPath);
        } catch (const SettingsError& e) {
            return failAtStart(options, e.what());
        }
        Log::info("settings: read " + settingsPath);
    } else {
        Log::info("settings: no settings file" + (fallback ? " (looked for " + *fallback + ")" : std::string()) +
                  "; using the defaults");
    }
    const uint64_t seed = options.seed ? *options.seed : clockSeed();
    Log::info("seed " + std::to_string(seed));
    // The device profile that the phone bridge's stand-in answers from (checked by Settings).
    JavaBridge::global().setDesktopPackageName(GameIdentity::kPackageName);
    if (!settings.device.is_null()) {
        try {
            JavaBridge::global().loadProfile(JsonNode::parse(settings.device.dump()));
        } catch (const JsonError& e) {
            return failAtStart(options, std::string("settings: the device profile cannot be read: ") + e.what());
        }
    }

    GameSession::Setup setup;
    // Where the backend's services are, what remote configuration fetches and how the simulated
    // ads network behaves. A bad section is a bad settings file: the game does not start on it.
    if (!settings.services.is_null()) {
        try {
            setup.services = readServicesSettings(settings.services);
        } catch (const BackendSettingsError& e) {
            return failAtStart(options, "settings file " + settingsPath + ": " + e.what());
        }
    }
    if (!settings.remoteConfig.is_null()) {
        try {
            setup.remoteConfig = readRemoteConfigSettings(settings.remoteConfig);
        } catch (const BackendSettingsError& e) {
            return failAtStart(options, "settings file " + settingsPath + ": " + e.what());
        }
    }
    if (!settings.ads.is_null()) {
        if (auto error = AdsSettings::parse(settings.ads, setup.ads))
            return failAtStart(options, "settings file " + settingsPath + ": the ads section cannot be used (" + *error + ")");
    }
    setup.savePath = options.savePath ? *options.savePath : PrefStore::defaultPath(GameIdentity::kFolder);
    setup.seed = seed;
    setup.autoplay = options.autoplay;
    setup.scene.developerKeys = options.devKeys || settings.developerKeys;
    setup.scene.stressTables = options.stressTables;
    setup.scene.stressWaiters = options.stressWaiters;

    // The save: a path that is not a save file, or one in use by another copy of the game, stops
    // the game here with nothing written (the store has logged why).
    auto store = std::make_unique<PrefStore>(*setup.savePath);
    if (store->refused()) return failAtStart(options, store->refusal(), false);

    if (!options.headless) {
#ifdef SUNPETAL_HAS_DESKTOP
        return runWindowed(options, settings, setup, std::move(store), start, seed);
#else
        Log::error("this build has no window back-end; run with --headless");
        return 1;
#endif
    }
    // Headless: no window, no sound device; the game's log lines are kept off the terminal
    // (errors still show) so a long run is not slowed by them.
    Log::setEchoInfo(false);
    HeadlessVibration vibration;
    Vibration::setBackend(&vibration);
    {
        GameSession session(setup, std::move(store));
        // Ctrl-C (or SIGTERM) ends the run after the frame in progress; that frame is committed
        // like any other and the report is printed.
        InterruptStop interrupt;
        session.runFor(options.seconds ? *options.seconds : std::numeric_limits<double>::infinity(),
                       &interrupt.flag());
        if (options.report) printReport(session, start, seed);
    }
    Vibration::setBackend(nullptr);
    return 0;
}

}  // namespace sp
