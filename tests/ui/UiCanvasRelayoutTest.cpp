/*
 * Checks that a UiCanvas lays its elements out again only when something the layout depends on has
 * changed, and that it sorts them by their drawing order. The fixture builds a small HUD in a
 * headless world and lets it settle; the tests then change one thing, step a frame and compare the
 * canvas's layout count and the resulting screen positions. Text widths come from a made-up rule,
 * so the expected sizes do not depend on font files.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/ui/TextMetrics.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImageElement.h"
#include "engine/ui/UiPillLayout.h"
#include "engine/ui/UiTextElement.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

// A canvas with a placed badge, a counter pill (icon and text) beside a button, and a marker that
// code moves (not placed by the canvas).
class CanvasRelayout : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the scene loads, so the first layout already sees this screen; at 540 x 960
        // an offset of 40 is 40 pixels.
        tw.input().setScreenSize({540.f, 960.f});
        tw.load([this](World& w) {
            SceneObject& hud = w.createObject("HUD");
            canvas = &hud.addComponent<UiCanvas>();
            badge = &w.createObject("Badge", &hud).addComponent<UiImageElement>();
            badge->anchor = {0.f, 0.f};
            badge->offset = {40.f, 40.f};
            pill = &w.createObject("Pill", &hud).addComponent<UiImageElement>();
            pill->anchor = {0.5f, 1.f};
            pill->offset = {0.f, -60.f};
            pill->size = {220.f, 64.f};
            auto& icon = w.createObject("Icon", &hud).addComponent<UiImageElement>();
            icon.size = {56.f, 56.f};
            icon.layout = false;
            text = &w.createObject("Text", &hud).addComponent<UiTextElement>();
            // The canvas does not place the icon and the text itself; both are handed to the
            // pill's UiPillLayout below.
            text->layout = false;
            text->text = "$0";
            button = &w.createObject("Button", &hud).addComponent<UiButtonElement>();
            button->anchor = {1.f, 1.f};
            button->offset = {-50.f, -60.f};
            button->size = {64.f, 64.f};
            marker = &w.createObject("Marker", &hud).addComponent<UiImageElement>();
            marker->layout = false;
            auto& fit = pill->object().addComponent<UiPillLayout>();
            fit.icon = Ref<UiElement>(icon);
            fit.text = Ref<UiTextElement>(*text);
        });
        tw.step(3);  // laid out, then settled
    }

    // Measured in screen pixels, so the canvas scale is included: a pill 316 units wide is 632 at
    // scale 2.
    float pillWidth() const {
        glm::vec2 mn, mx;
        pill->screenRect(canvas->scale(), mn, mx);
        return mx.x - mn.x;
    }

    // Made-up widths: 0.7 em a character.
    TextMetrics::ScopedWidths widths_{[](const std::string& text, int px, bool, bool) {
        // Depends only on length and size: "$1234567" has 8 characters, so at 30 px it would be
        // 168 wide. The override is declared before tw, so it is in place before the world is
        // built and outlasts it.
        return static_cast<float>(text.size()) * 0.7f * static_cast<float>(px);
    }};
    test::TestWorld tw;
    // These point at components owned by the scene that SetUp loads, so a test that restarts the
    // world must not use them afterwards.
    UiCanvas* canvas = nullptr;
    UiImageElement* badge = nullptr;
    UiImageElement* pill = nullptr;
    UiTextElement* text = nullptr;
    UiButtonElement* button = nullptr;
    UiImageElement* marker = nullptr;
};

TEST_F(CanvasRelayout, LaysOutAgainOnlyWhenWhatItReadsChanged) {
    // change is applied before one frame, relayout says whether that frame must lay out again, and
    // check looks at what it left behind.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool relayout;
        std::function<void()> check;
    };
    // The order of the rows matters, as they share one canvas and each starts from what the
    // earlier ones left. The screen stays at 1080 x 1920 after its row, which is why later rows
    // expect doubled sizes.
    const Case cases[] = {
        {"nothing", [] {}, false, [] {}},
        {"a marker moved by code", [&] { marker->object().setPosition({100.f, 100.f, 0.f}); }, false,
         [&] { EXPECT_EQ(marker->object().position(), glm::vec3(100.f, 100.f, 0.f)); }},
        {"an anchor", [&] { badge->anchor = {1.f, 0.f}; }, true,
         [&] { EXPECT_FLOAT_EQ(badge->screenPosition().x, 540.f + 40.f); }},
        {"a placed element moved by code", [&] { badge->object().setPosition({5.f, 5.f, 0.f}); }, true,
         [&] { EXPECT_FLOAT_EQ(badge->screenPosition().y, 40.f); }},
        {"the screen size", [&] { tw.input().setScreenSize({1080.f, 1920.f}); }, true,
         [&] {
             // Twice the width and height doubles the scale, so the badge's offset of 40 becomes
             // 80 pixels.
             EXPECT_FLOAT_EQ(canvas->scale(), 2.f);
             EXPECT_FLOAT_EQ(badge->screenPosition().y, 80.f);
         }},
        {"the safe area", [&] {
             // Insets are screen pixels and are not multiplied by the scale: 80 + 30 = 110.
             SafeInsets insets;
             insets.bottom = 30.f;
             tw.input().setSafeInsets(insets);
         }, true, [&] { EXPECT_FLOAT_EQ(badge->screenPosition().y, 110.f); }},
        {"the pill's text", [&] { text->text = "$1234567"; }, true,
         [&] { EXPECT_NEAR(pillWidth(), 2.f * 316.f, 1.f); }},
        {"a button hidden", [&] { button->object().setActive(false); }, true, [] {}},
        {"an element shown", [&] { button->object().setActive(true); }, true,
         [&] { EXPECT_FLOAT_EQ(button->screenPosition().x, 1080.f - 100.f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = canvas->layoutCount();
        c.change();
        tw.step();
        // Only a rise in the count matters, so a change may cost more than one layout, but it must
        // be noticed in the very next frame.
        EXPECT_EQ(canvas->layoutCount() > before, c.relayout);
        c.check();
        // Settled again: the frames after need no layout.
        tw.step(2);
        // Catches a canvas that keeps reacting to its own placement: after two more frames the
        // count has to stand still for three.
        const int settled = canvas->layoutCount();
        tw.step(3);
        EXPECT_EQ(canvas->layoutCount(), settled);
    }
}

TEST_F(CanvasRelayout, KeepsTheDrawingOrderBySiblingOrder) {
    // The badge was created before the pill, so creation order alone would put it first; the order
    // values have to reverse that.
    badge->order = 5;
    pill->order = -1;
    tw.step();
    const auto order = canvas->elementsInOrder();
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order.front(), pill);
    EXPECT_EQ(order.back(), badge);
}

}  // namespace
}  // namespace sp
