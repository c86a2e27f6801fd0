// No control of the shipped game lies under another: at every screen size, with and without the
// developer keys, the buttons of every canvas (those of panels that are hidden now included, as
// they are when shown) and the ad banner, which takes the presses on it, keep clear of each other
// and of the screen's edges and notch. A press goes to every canvas under it, so two buttons of
// different canvases that meet would both take one tap.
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

/// Every button under a canvas where the canvas lays it out, each as it is when shown: the
/// hidden objects above a button are shown for the layout and hidden again.
void addButtons(UiCanvas& canvas, std::vector<Control>& out) {
    for (UiButtonElement* button : canvas.object().getComponentsInChildren<UiButtonElement>(true)) {
        std::vector<SceneObject*> shown;
        for (SceneObject* o = &button->object(); o && o != &canvas.object(); o = o->parent())
            if (!o->activeSelf()) {
                o->setActive(true);
                shown.push_back(o);
            }
        canvas.layoutNow();
        Control c{button->object().name(), {}, {}};
        button->screenRect(canvas.scale(), c.min, c.max);
        out.push_back(c);
        for (SceneObject* o : shown) o->setActive(false);
    }
    canvas.layoutNow();
}

std::vector<Control> controlsOf(GameSession& session) {
    std::vector<Control> out;
    for (UiCanvas* canvas : session.world().findAll<UiCanvas>()) addButtons(*canvas, out);
    const ScreenRect banner = session.adScreen().bannerRect();
    if (banner.w > 0.f && banner.h > 0.f) out.push_back({"ad banner", {banner.x, banner.y}, {banner.x + banner.w, banner.y + banner.h}});
    return out;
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

            const std::vector<Control> controls = controlsOf(session);
            // The HUD's reload, "+300" and sound buttons, the hire sheet's button, the away panel's
            // COLLECT and "x2", the banner, and the log's toggle only with the developer keys.
            bool hasToggle = false, hasReward = false, hasBanner = false;
            for (const Control& c : controls) {
                hasToggle |= c.name == "LogToggle";
                hasReward |= c.name == "RewardCashButton";
                hasBanner |= c.name == "ad banner";
            }
            EXPECT_EQ(controls.size(), keys ? 8u : 7u);
            EXPECT_EQ(hasToggle, keys);
            EXPECT_TRUE(hasReward);
            EXPECT_TRUE(hasBanner) << "no banner shown";

            int overlaps = 0;
            for (std::size_t a = 0; a < controls.size(); ++a)
                for (std::size_t b = a + 1; b < controls.size(); ++b)
                    if (meet(controls[a], controls[b])) {
                        ++overlaps;
                        ADD_FAILURE() << describe(controls[a]) << " meets " << describe(controls[b]);
                    }
            const float top = static_cast<float>(s.height) - s.notch;
            for (const Control& c : controls) {
                EXPECT_TRUE(c.min.x >= 0.f && c.min.y >= 0.f && c.max.x <= static_cast<float>(s.width) && c.max.y <= top)
                    << describe(c) << " is off the screen or under the notch";
            }
            std::printf("%-10s %-9s %-8zu %d\n", name.c_str(), keys ? "on" : "off", controls.size(), overlaps);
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

}  // namespace
}  // namespace sp
