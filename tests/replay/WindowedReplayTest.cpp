// A session in a real window (SDL's offscreen driver, real GL), played with the mouse through SDL's
// event queue, the desktop window and the input bridge, at the frame times the clock gives, with a
// trip to the background: recorded, then replayed headless by the binary with the same money,
// purchases and served counts.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AdsSettings.h"
#include "support/GameProcess.h"
#include "app/GameSession.h"
#include "app/Options.h"
#include "app/SessionReplay.h"
#include "app/Settings.h"
#include "bot/RunReport.h"
#include "engine/ads_sdk/AdScreen.h"
#include "engine/core/Log.h"
#include "engine/platform/gl3/GlRenderer.h"
#include "engine/platform/sdl2/DesktopWindow.h"
#include "engine/render/RenderExtractor.h"
#include "engine/render/RenderList.h"
#include "engine/replay/ReplayRecorder.h"
#include "engine/replay/ReplayWriter.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/RunStats.h"
#include "support/FingerSteering.h"
#include "support/TestWorld.h"

namespace sp::test {
namespace {

constexpr const char* kSettings = R"({"ads": {"start_without_backend": true, "banner": {"latency_seconds": 0.2}}})";

// A mouse event into SDL's queue at drawable pixel p (origin bottom-left).
void pushMouse(DesktopWindow& window, Uint32 type, glm::vec2 p) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(SDL_GetWindowFromID(1), &ww, &wh);
    const glm::ivec2 d = window.drawableSize();
    const float x = p.x * static_cast<float>(ww) / static_cast<float>(d.x);
    const float y = (static_cast<float>(d.y) - p.y) * static_cast<float>(wh) / static_cast<float>(d.y);
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = static_cast<Sint32>(x);
        e.motion.y = static_cast<Sint32>(y);
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<Sint32>(x);
        e.button.y = static_cast<Sint32>(y);
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
    }
    SDL_PushEvent(&e);
}

void pushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
}

TEST(WindowedReplay, AWindowedSessionWithTheMouseReplaysHeadlessToTheSameMoneyPurchasesAndServes) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Log::setEcho(false);
    const std::filesystem::path dir = makeTempDir();
    const std::string recordPath = (dir / "window.sprp").string();
    DesktopWindow::Options wo;
    wo.width = 540;
    wo.height = 960;
    wo.vsync = false;
    wo.hidden = true;
    std::string error;
    auto window = DesktopWindow::open(wo, &error);
    if (!window) GTEST_SKIP() << "no window: " << error;
    auto renderer = std::make_unique<GlRenderer>();
    if (!renderer->init(&error)) GTEST_SKIP() << "no GL: " << error;

    // The game as the windowed program sets it up, from a save with money to spend.
    GameSession::Setup setup;
    setup.seed = 21;
    ASSERT_FALSE(AdsSettings::parse(Settings::parse(kSettings).ads, setup.ads));
    auto store = std::make_unique<PrefStore>((dir / "prefs.db").string());
    store->setInt("MoneyAmount", 120);
    store->commitFrame();
    ReplaySetup steer;
    steer.settingsText = kSettings;
    ReplayHeader header = makeReplayHeader(setup.seed, steer, *store);
    header.gameVersion = versionText();
    header.checkPeriod = GameSession::kCheckPeriod;
    int64_t money = 0, purchases = 0, served = 0, spawned = 0, frames = 0;
    {
        Log::resetCounters();
        GameSession session(setup, std::move(store));
        session.startRecording(ReplayWriter::create(recordPath, header, &error));
        ASSERT_TRUE(session.recorder()) << error;
        session.input().setScreenSize(glm::vec2(window->drawableSize()));
        RenderExtractor extractor;
        extractor.addContributor([&session](World&, RenderList& list) { session.adScreen().draw(list); });
        RenderList list;
        auto last = std::chrono::steady_clock::now();
        // One frame of the windowed loop: the window's events, a step of the clock's time, a draw.
        const auto frame = [&] {
            std::vector<PlatformEvent> events = window->pollEvents();
            session.noteWindowEvents(events);
            session.handleWindowEvents(events);
            const auto now = std::chrono::steady_clock::now();
            const float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.f, 0.1f);
            last = now;
            if (!session.world().paused()) session.step(dt);
            extractor.extract(session.world(), window->drawableSize(), list);
            renderer->draw(list, window->drawableSize());
            window->present();
        };
        FingerSteering::Hooks hooks;
        hooks.down = [&](glm::vec2 p) { pushMouse(*window, SDL_MOUSEBUTTONDOWN, p); };
        hooks.move = [&](glm::vec2 p) { pushMouse(*window, SDL_MOUSEMOTION, p); };
        hooks.up = [&](glm::vec2 p) { pushMouse(*window, SDL_MOUSEBUTTONUP, p); };
        hooks.frame = frame;
        FingerSteering finger(session, hooks);
        // Walk onto the first buy pad and stay until it is bought (or ten seconds of game time).
        for (int i = 0; i < 3; ++i) frame();  // the pads are set up in the first frame
        BuyPoint* pad = session.world().findFirst<BuyPoint>();
        ASSERT_TRUE(pad);
        const glm::vec3 at = pad->object().position();
        const double until = 20.0;
        while (session.world().time().time < until && !finger.toward(at, 0.3f)) {
        }
        while (session.world().time().time < until && RunStats::get().purchases == 0) finger.idle();
        // To the background and back, then a walk back to the middle.
        pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        for (int i = 0; i < 5; ++i) frame();
        pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        const double more = session.world().time().time + 3.0;
        while (session.world().time().time < more && !finger.toward(glm::vec3(0.f), 0.5f)) {
        }
        finger.idle();
        session.recorder()->finish();
        const RunReport report = RunReport::collect(session.world(), 0.0, setup.seed);
        money = report.money;
        purchases = report.purchases;
        served = report.customersServed;
        spawned = report.customersSpawned;
        frames = report.frames;
    }
    renderer.reset();
    window.reset();
    EXPECT_EQ(purchases, 1);
    EXPECT_GT(frames, 100);

    const GameProcess::Result again = GameProcess::run({"--headless", "--replay", recordPath, "--report"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_FALSE(has(again.err, "left the record")) << again.err;
    const nlohmann::json j = lastLineJson(again.out);
    EXPECT_EQ(j["money"].get<int64_t>(), money);
    EXPECT_EQ(j["purchases"].get<int64_t>(), purchases);
    EXPECT_EQ(j["customers_served"].get<int64_t>(), served);
    EXPECT_EQ(j["customers_spawned"].get<int64_t>(), spawned);
    EXPECT_EQ(j["frames"].get<int64_t>(), frames);
    std::filesystem::remove_all(dir);
}

// The windowed program keeps the session's record beside the save, and the last one for one start.
TEST(WindowedReplay, TheWindowedGameKeepsARollingRecordBesideTheSave) {
    const std::filesystem::path dir = makeTempDir();
    const std::string save = (dir / "prefs.db").string();
    const GameProcess::Launch windowed{{"--seconds", "1", "--seed", "3", "--save", save, "--report"},
                                       {{"SDL_VIDEODRIVER", "offscreen"}},
                                       false};
    const GameProcess::Result first = GameProcess::run(windowed);
    if (has(first.err, "cannot open the game window")) GTEST_SKIP() << first.err;
    ASSERT_EQ(first.status, 0) << first.err;
    const GameProcess::Result second = GameProcess::run(windowed);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(listFolder(dir.string()),
              (std::vector<std::string>{"prefs-session-previous.sprp", "prefs-session.sprp", "prefs.db"}));
    for (const auto& [record, run] : {std::pair{"prefs-session-previous.sprp", &first}, std::pair{"prefs-session.sprp", &second}}) {
        SCOPED_TRACE(record);
        const GameProcess::Result again = GameProcess::run({"--headless", "--replay", (dir / record).string(), "--report"});
        ASSERT_EQ(again.status, 0) << again.err;
        nlohmann::json a = lastLineJson(run->out), b = lastLineJson(again.out);
        a.erase("wall_seconds");
        b.erase("wall_seconds");
        EXPECT_EQ(a, b);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sp::test
