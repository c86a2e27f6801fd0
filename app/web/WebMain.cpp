// The game in a browser tab: the page's canvas and WebGL 2 context, its input and lifecycle,
// Web Audio, and the save in the page's localStorage. The page passes its address's "args"
// parameter as the command line (for example ?args=--seed+3+--autoplay).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/GameIdentity.h"
#include "app/GameSession.h"
#include "app/Options.h"
#include "engine/ads_sdk/AdScreen.h"
#include "engine/core/Log.h"
#include "engine/device/Vibration.h"
#include "engine/json/JsonWriter.h"
#include "engine/platform/gl3/GlRenderer.h"
#include "engine/platform/web/WebAudioDevice.h"
#include "engine/platform/web/WebCanvas.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/RenderExtractor.h"
#include "engine/render/RenderList.h"
#include "restaurant/GameManager.h"
#include "restaurant/PlayerController.h"

namespace sp {
namespace {

// Shows a start-up failure on the page (the canvas stays blank).
EM_JS(void, sp_page_error, (const char* text), {
    var message = UTF8ToString(text);
    if (typeof Module['onGameError'] === 'function') Module['onGameError'](message);
});

// The page's origin ("https://host:port"), malloc'ed; "" when it is not served over http(s).
EM_JS(char*, sp_page_origin, (), {
    var o = (typeof location !== 'undefined' && /^https?:$/.test(location.protocol)) ? location.origin : "";
    var n = lengthBytesUTF8(o) + 1, p = _malloc(n);
    stringToUTF8(o, p, n);
    return p;
});

std::string pageOrigin() {
    char* raw = sp_page_origin();
    std::string origin(raw);
    std::free(raw);
    return origin;
}

struct WebGame {
    std::unique_ptr<WebCanvas> canvas;
    GlRenderer renderer;
    WebAudioDevice audio;
    HeadlessVibration vibration;
    std::unique_ptr<GameSession> session;
    RenderExtractor extractor;
    RenderList list;
    double lastMs = 0.0;
    std::string status;
};

WebGame* gGame = nullptr;

void frame(void* user) {
    auto& g = *static_cast<WebGame*>(user);
    World& world = g.session->world();
    g.session->handleWindowEvents(g.canvas->pollEvents());
    const glm::ivec2 viewport = g.canvas->drawableSize();
    const double now = emscripten_get_now();
    const float dt = std::clamp(static_cast<float>((now - g.lastMs) / 1000.0), 0.f, 0.1f);
    g.lastMs = now;
    // In the background the game stands still (browsers also slow a hidden page's frames).
    if (!world.paused()) g.session->step(dt);
    g.extractor.extract(world, viewport, g.list);
    g.renderer.draw(g.list, viewport);
}

}  // namespace
}  // namespace sp

/// The game's state for the page's tests and tools: frames, money, the cook's position, pause,
/// the drawing-buffer size, as one JSON line.
extern "C" EMSCRIPTEN_KEEPALIVE const char* sp_web_status() {
    using namespace sp;
    if (!gGame) return "{}";
    World& world = gGame->session->world();
    JsonWriter w;
    w.beginObject();
    w.key("frames");
    w.value(static_cast<std::uint64_t>(world.time().frameCount));
    w.key("money");
    const auto* gm = world.findFirst<GameManager>();
    w.value(static_cast<std::int64_t>(gm ? gm->collectedMoney : 0));
    const auto* player = world.findFirst<PlayerController>();
    const glm::vec3 p = player ? player->object().position() : glm::vec3(0.f);
    w.key("player");
    w.beginArray();
    w.value(p.x, 3);
    w.value(p.y, 3);
    w.value(p.z, 3);
    w.endArray();
    w.key("paused");
    w.value(world.paused());
    w.key("saving");
    w.value(world.hasPrefs() && world.prefs().saving());
    w.key("width");
    w.value(static_cast<std::int64_t>(gGame->canvas->drawableSize().x));
    w.key("height");
    w.value(static_cast<std::int64_t>(gGame->canvas->drawableSize().y));
    w.endObject();
    gGame->status = w.spacedLine();
    return gGame->status.c_str();
}

int main(int argc, char** argv) {
    using namespace sp;
    std::string error;
    auto options = parseOptions(argc, argv, error);
    if (!options) {
        Log::error("the page's arguments cannot be used: " + error);
        sp_page_error(("the page's arguments cannot be used: " + error).c_str());
        return 2;
    }
    auto* game = new WebGame;  // lives as long as the page
    game->canvas = WebCanvas::open(WebCanvas::Options{}, &error);
    if (!game->canvas || !game->renderer.init(&error)) {
        Log::error("cannot start the game in this browser: " + error);
        sp_page_error(("cannot start the game in this browser: " + error).c_str());
        return 1;
    }
    Log::info("OpenGL ES renderer: " + game->canvas->glRenderer());
    Vibration::setBackend(&game->vibration);

    GameSession::Setup setup;
    setup.savePath = options->savePath ? *options->savePath : PrefStore::defaultPath(GameIdentity::kFolder);
    setup.seed = options->seed ? *options->seed
                               : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    Log::info("seed " + std::to_string(setup.seed));
    setup.autoplay = options->autoplay;
    setup.scene.developerKeys = options->devKeys;
    setup.scene.withSoundSamples = true;
    setup.audio = &game->audio;
    // The page's own server is the game's services (sunpetal-services serves both); a server that
    // does not offer them answers like one that is unreachable, and the game plays offline.
    if (const std::string origin = pageOrigin(); !origin.empty()) {
        setup.services.deviceService = origin;
        setup.services.gameDataServer = origin;
        setup.remoteConfig.url = origin + "/remote-config";
    }
    auto store = std::make_unique<PrefStore>(*setup.savePath);
    if (store->refused()) {
        sp_page_error(store->refusal().c_str());
        return 2;
    }
    store->setCommitInterval(GameIdentity::kSaveIntervalSeconds);
    game->session = std::make_unique<GameSession>(setup, std::move(store));
    game->extractor.setNoticeSource([game] { return GameSession::saveNotice(game->session->world()); });
    game->extractor.addContributor([game](World&, RenderList& list) { game->session->adScreen().draw(list); });

    Input& input = game->session->input();
    input.setScreenSize(glm::vec2(game->canvas->drawableSize()));
    // A phone's CSS pixel is about a 160th of an inch; a desktop screen says nothing of fingers.
    if (WebCanvas::touchScreen()) input.setScreenDpi(160.f * game->canvas->devicePixelRatio());
    if (game->canvas->paused()) {
        game->session->world().setPaused(true);
        game->audio.setPaused(true);
    }
    // Hidden, the page draws no frames and may be ended: pause and write the save right away.
    game->canvas->onLifecycle = [game](const PlatformEvent& e) {
        game->session->handleWindowEvents({e});
        if (e.type == PlatformEvent::Type::Resume) game->lastMs = emscripten_get_now();
    };
    game->lastMs = emscripten_get_now();
    gGame = game;
    // The browser calls frame() before each repaint; main returns and the page lives on.
    emscripten_set_main_loop_arg(&frame, game, 0, false);
    return 0;
}
