// No control of the shipped game lies under another: at every screen size, with and without the
// developer keys, the controls that are always there (the HUD's buttons outside any modal panel,
// the developer log's toggle, and the ad banner, which takes the presses on it) keep clear of each
// other, and each modal panel's buttons (the panel shown for the check) keep clear of each other
// and of whatever still takes a press while that panel is open. A press goes to every canvas under
// it, so two pressable buttons of different canvases that meet would both take one tap; while a
// modal panel is open only the buttons under it (and the banner) take presses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "audio_diag/Devlogger.h"
#include "engine/ads_sdk/AdScreen.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiElement.h"

namespace sp {
namespace {

struct Screen {
    int width, height;
    float dpi;    ///< 0: unknown
    float notch;  ///< pixels at the top that the HUD keeps clear of
};

struct Control {
    std::string name;
    glm::vec2 min, max;  ///< screen pixels
};

std::string describe(const Control& c) {
    char s[160];
    std::snprintf(s, sizeof s, "%s [%.0f,%.0f - %.0f,%.0f]", c.name.c_str(), c.min.x, c.min.y, c.max.x, c.max.y);
    return s;
}

bool meet(const Control& a, const Control& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

/// Where a button is when shown: the hidden objects above it are shown for the layout and
/// hidden again.
Control placed(UiCanvas& canvas, UiButtonElement& button) {
    std::vector<SceneObject*> shown;
    for (SceneObject* o = &button.object(); o && o != &canvas.object(); o = o->parent())
        if (!o->activeSelf()) {
            o->setActive(true);
            shown.push_back(o);
        }
    canvas.layoutNow();
    Control c{button.object().name(), {}, {}};
    button.screenRect(canvas.scale(), c.min, c.max);
    for (SceneObject* o : shown) o->setActive(false);
    canvas.layoutNow();
    return c;
}

/// The modal elements of every canvas, hidden ones included.
std::vector<UiElement*> modalsOf(GameSession& session) {
    std::vector<UiElement*> out;
    for (UiCanvas* canvas : session.world().findAll<UiCanvas>())
        for (UiElement* e : canvas->object().getComponentsInChildren<UiElement>(true))
            if (e->modal) out.push_back(e);
    return out;
}

bool underModal(const SceneObject& o, const std::vector<UiElement*>& modals) {
    for (const UiElement* m : modals)
        if (&o == &m->object() || o.isDescendantOf(m->object())) return true;
    return false;
}

void addBanner(GameSession& session, std::vector<Control>& out) {
    const ScreenRect banner = session.adScreen().bannerRect();
    if (banner.w > 0.f && banner.h > 0.f) out.push_back({"ad banner", {banner.x, banner.y}, {banner.x + banner.w, banner.y + banner.h}});
}

/// The controls that are there whatever is open: every button outside the modal panels, and the
/// banner.
std::vector<Control> alwaysThere(GameSession& session) {
    const std::vector<UiElement*> modals = modalsOf(session);
    std::vector<Control> out;
    for (UiCanvas* canvas : session.world().findAll<UiCanvas>())
        for (UiButtonElement* button : canvas->object().getComponentsInChildren<UiButtonElement>(true))
            if (!underModal(button->object(), modals)) out.push_back(placed(*canvas, *button));
    addBanner(session, out);
    return out;
}

/// With the modal panel shown: every button on any canvas that a press can still reach (as the
/// canvases decide it), with the panel's own, and the banner. The panel is hidden again after.
std::vector<Control> pressableWithOpen(GameSession& session, UiElement& modal, std::string& panelNote) {
    SceneObject& panel = modal.object();
    const bool wasActive = panel.activeSelf();
    panel.setActive(true);
    std::vector<Control> out;
    const UiElement* open = UiCanvas::activeModal(session.world());
    if (open != &modal) panelNote = panel.name() + " is not the open modal panel when shown";
    for (UiCanvas* canvas : session.world().findAll<UiCanvas>())
        for (UiButtonElement* button : canvas->object().getComponentsInChildren<UiButtonElement>(true)) {
            const bool reachable = !open || button->object().isDescendantOf(open->object());
            if (reachable) out.push_back(placed(*canvas, *button));
        }
    addBanner(session, out);
    panel.setActive(wasActive);
    return out;
}

int countOverlaps(const std::vector<Control>& controls, const std::string& group) {
    int overlaps = 0;
    for (std::size_t a = 0; a < controls.size(); ++a)
        for (std::size_t b = a + 1; b < controls.size(); ++b)
            if (meet(controls[a], controls[b])) {
                ++overlaps;
                ADD_FAILURE() << group << ": " << describe(controls[a]) << " meets " << describe(controls[b]);
            }
    return overlaps;
}

bool has(const std::vector<Control>& controls, const char* name) {
    for (const Control& c : controls)
        if (c.name == name) return true;
    return false;
}

GameSession::Setup setupFor(bool developerKeys) {
    GameSession::Setup setup;  // in-memory store
    setup.seed = 1;
    setup.scene.developerKeys = developerKeys;
    // The ad layer starts at once and the banner is up within the frames below.
    setup.ads.startWithoutBackend = true;
    setup.ads.network.banner.latencySeconds = 0.2;
    return setup;
}

TEST(HudControls, NoControlLiesUnderAnotherAtAnyScreenSizeWithOrWithoutDeveloperKeys) {
    Log::setEcho(false);
    const Screen screens[] = {
        {540, 960, 0.f, 0.f},       // the reference, a desktop window of the default size
        {720, 1280, 320.f, 0.f},
        {1080, 2400, 420.f, 110.f},  // tall, with a notch
        {2048, 1536, 264.f, 0.f},    // a tablet held sideways
        {1280, 720, 320.f, 0.f},     // a phone held sideways
    };
    std::printf("%-10s %-9s %-8s %s\n", "screen", "dev keys", "controls", "overlaps");
    for (const Screen& s : screens) {
        for (const bool keys : {false, true}) {
            const std::string name = std::to_string(s.width) + "x" + std::to_string(s.height);
            SCOPED_TRACE(name + (keys ? ", developer keys on" : ", developer keys off"));
            GameSession session(setupFor(keys));
            session.input().setScreenSize({static_cast<float>(s.width), static_cast<float>(s.height)});
            session.input().setScreenDpi(s.dpi);
            SafeInsets insets;
            insets.top = s.notch;
            session.input().setSafeInsets(insets);
            for (int i = 0; i < 90; ++i) session.step(1.f / 60.f);

            // Always there: "+300", the sound and settings buttons, the banner, and the log's
            // toggle only with the developer keys.
            const std::vector<Control> always = alwaysThere(session);
            EXPECT_EQ(always.size(), keys ? 5u : 4u);
            EXPECT_EQ(has(always, "LogToggle"), keys);
            EXPECT_TRUE(has(always, "RewardCashButton"));
            EXPECT_TRUE(has(always, "SettingsButton"));
            EXPECT_TRUE(has(always, "ad banner")) << "no banner shown";
            int overlaps = countOverlaps(always, "always there");
            std::size_t count = always.size();
            std::vector<Control> every = always;

            // The settings panel (five rows), the away panel (COLLECT, "x2") and the hire sheet.
            const std::vector<UiElement*> modals = modalsOf(session);
            EXPECT_EQ(modals.size(), 3u);
            for (UiElement* modal : modals) {
                std::string note;
                const std::vector<Control> open = pressableWithOpen(session, *modal, note);
                EXPECT_TRUE(note.empty()) << note;
                EXPECT_TRUE(has(open, "ad banner"));
                EXPECT_FALSE(has(open, "RewardCashButton")) << modal->object().name() << " leaves the HUD pressable";
                overlaps += countOverlaps(open, modal->object().name() + " open");
                for (const Control& c : open)
                    if (!has(every, c.name.c_str())) every.push_back(c);
                count += open.size() - 1;  // the banner is counted with the controls always there
            }
            EXPECT_EQ(count, keys ? 13u : 12u);
            EXPECT_TRUE(has(every, "DoneButton"));
            EXPECT_TRUE(has(every, "HireButton"));
            EXPECT_TRUE(has(every, "CollectButton"));

            const float top = static_cast<float>(s.height) - s.notch;
            for (const Control& c : every) {
                EXPECT_TRUE(c.min.x >= 0.f && c.min.y >= 0.f && c.max.x <= static_cast<float>(s.width) && c.max.y <= top)
                    << describe(c) << " is off the screen or under the notch";
            }
            std::printf("%-10s %-9s %-8zu %d\n", name.c_str(), keys ? "on" : "off", count, overlaps);
        }
    }
}

// The log's toggle is pressed where it is drawn and opens the log; a press on "+300" leaves the
// log as it was (before, the toggle lay under "+300" and one tap did both).
TEST(HudControls, APressOnTheRewardButtonLeavesTheDeveloperLogClosed) {
    Log::setEcho(false);
    GameSession session(setupFor(true));
    session.input().setScreenSize({540.f, 960.f});
    for (int i = 0; i < 10; ++i) session.step(1.f / 60.f);
    auto centreOf = [&](const char* name) {
        SceneObject* o = session.world().findObject(name);
        EXPECT_NE(o, nullptr) << name;
        return o ? o->getComponent<UiButtonElement>()->screenPosition() : glm::vec2(0.f);
    };
    auto tap = [&](glm::vec2 at) {
        session.input().pushPointerDown(at);
        session.step(1.f / 60.f);
        session.input().pushPointerUp(at);
        session.step(1.f / 60.f);
    };
    ASSERT_NE(Devlogger::instance, nullptr);
    ASSERT_NE(Devlogger::instance->msg.get(), nullptr);
    SceneObject* logText = &Devlogger::instance->msg->object();
    UiButtonElement* reward = session.world().findObject("RewardCashButton")->getComponent<UiButtonElement>();
    const int rewardClicks = reward->clicks;
    tap(centreOf("RewardCashButton"));
    EXPECT_EQ(reward->clicks, rewardClicks + 1);
    EXPECT_FALSE(logText->activeSelf()) << "the reward press opened the developer log";
    tap(centreOf("LogToggle"));
    EXPECT_TRUE(logText->activeSelf());
    EXPECT_EQ(reward->clicks, rewardClicks + 1);
}

// While a modal panel is open a press reaches only its buttons: with the settings open, a tap
// where "+300" is does nothing and DONE closes the panel. The panels open one at a time: with the
// away panel open the gear opens nothing, and its amount waits until COLLECT.
TEST(HudControls, AModalPanelTakesThePressesAloneAndOpensAlone) {
    Log::setEcho(false);
    GameSession::Setup setup = setupFor(false);
    setup.scene.awaySeconds = 3600.0;
    GameSession session(setup);
    session.input().setScreenSize({540.f, 960.f});
    for (int i = 0; i < 10; ++i) session.step(1.f / 60.f);
    auto object = [&](const char* name) -> SceneObject* {  // hidden ones included
        for (UiCanvas* canvas : session.world().findAll<UiCanvas>())
            for (UiElement* e : canvas->object().getComponentsInChildren<UiElement>(true))
                if (e->object().name() == name) return &e->object();
        ADD_FAILURE() << name;
        return nullptr;
    };
    auto tap = [&](const char* name) {
        SceneObject* o = object(name);
        const glm::vec2 at = o ? o->getComponent<UiButtonElement>()->screenPosition() : glm::vec2(0.f);
        session.input().pushPointerDown(at);
        session.step(1.f / 60.f);
        session.input().pushPointerUp(at);
        session.step(1.f / 60.f);
    };
    SceneObject* away = object("AwayPanel");
    SceneObject* settings = object("SettingsPanel");
    ASSERT_TRUE(away && settings);
    ASSERT_TRUE(away->activeSelf()) << "the away panel did not open";
    tap("SettingsButton");
    EXPECT_FALSE(settings->activeSelf()) << "the gear opened the settings over the away panel";
    EXPECT_TRUE(away->activeSelf());
    tap("CollectButton");
    EXPECT_FALSE(away->activeSelf());

    UiButtonElement* reward = object("RewardCashButton")->getComponent<UiButtonElement>();
    tap("SettingsButton");
    ASSERT_TRUE(settings->activeSelf());
    const int clicks = reward->clicks;
    tap("RewardCashButton");
    EXPECT_EQ(reward->clicks, clicks) << "a press went past the open settings to \"+300\"";
    tap("DoneButton");
    EXPECT_FALSE(settings->activeSelf());
    tap("RewardCashButton");
    EXPECT_EQ(reward->clicks, clicks + 1);
}

}  // namespace
}  // namespace sp
