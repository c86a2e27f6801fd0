#include <gtest/gtest.h>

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

TEST(UiCanvasScale, FollowsTheScreenSizeTurnedAndCappedByDensity) {
    struct Case {
        glm::vec2 screen;
        float dpi;
        float scale;
    };
    const Case cases[] = {
        {{540, 960}, 0, 1.f},          // the reference
        {{720, 1280}, 320, 4.f / 3.f},   // density allows 2
        {{1080, 2400}, 420, 2.f},      // tall: the width decides
        {{1440, 3200}, 560, 8.f / 3.f},
        {{1280, 720}, 320, 4.f / 3.f},   // landscape: matched with the sides swapped
        {{1536, 2048}, 264, 1.65f},    // a tablet: at most one unit per dp
        {{1536, 2048}, 0, 2048.f / 960.f},  // density unknown: size alone
        {{0, 0}, 0, 1.f},              // no screen yet
    };
    for (const Case& c : cases)
        EXPECT_NEAR(UiCanvas::scaleFor(c.screen, c.dpi, {540, 960}), c.scale, 1e-4f)
            << c.screen.x << " x " << c.screen.y << " at " << c.dpi << " dpi";
}

// A HUD row like the game's: a counter pill in the middle of the top, a button at the top
// right (and optionally one at the top left), a measurer of 0.7 em a character.
class PillLayout : public ::testing::Test {
protected:
    void SetUp() override {
        tw.load([this](World& w) {
            SceneObject& canvas = w.createObject("HUD");
            canvas.addComponent<UiCanvas>();
            auto& pill = w.createObject("Pill", &canvas).addComponent<UiImageElement>();
            pill.anchor = {0.5f, 1.f};
            pill.offset = {0.f, -60.f};
            pill.size = {220.f, 64.f};
            auto& icon = w.createObject("Icon", &canvas).addComponent<UiImageElement>();
            icon.size = {56.f, 56.f};
            icon.layout = false;
            auto& text = w.createObject("Text", &canvas).addComponent<UiTextElement>();
            text.layout = false;
            text.size = {150.f, 56.f};
            text.text = "$0";
            auto& right = w.createObject("Right", &canvas).addComponent<UiButtonElement>();
            right.anchor = {1.f, 1.f};
            right.offset = {-50.f, -60.f};
            right.size = {64.f, 64.f};
            auto& fit = pill.object().addComponent<UiPillLayout>();
            fit.icon = Ref<UiElement>(icon);
            fit.text = Ref<UiTextElement>(text);
            fit.fontSize = 40.f;
        });
        tw.step();
    }

    glm::vec4 rect(const char* name) {
        auto* e = tw.world().findObject(name)->getComponent<UiElement>();
        glm::vec2 mn, mx;
        e->screenRect(tw.world().findFirst<UiCanvas>()->scale(), mn, mx);
        return {mn, mx};
    }
    UiPillLayout& fit() { return *tw.world().findObject("Pill")->getComponent<UiPillLayout>(); }
    void show(const std::string& text) {
        tw.world().findObject("Text")->getComponent<UiTextElement>()->text = text;
        tw.step();
    }
    static bool meets(glm::vec4 a, glm::vec4 b) { return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w; }
    static bool within(glm::vec4 in, glm::vec4 out) {
        return in.x >= out.x - 1e-3f && in.y >= out.y - 1e-3f && in.z <= out.z + 1e-3f && in.w <= out.w + 1e-3f;
    }
    // Made-up widths: 0.7 em a character.
    TextMetrics::ScopedWidths widths_{[](const std::string& text, int px, bool, bool) {
        return static_cast<float>(text.size()) * 0.7f * static_cast<float>(px);
    }};
    test::TestWorld tw;
};

TEST_F(PillLayout, GrowsWithTheTextThenShrinksItBesideTheButtons) {
    struct Case {
        const char* text;
        float pillWidth;  ///< pixels at scale 1; 0 = only check that it fits the row
        int pixelSize;
    };
    // Fixed part: 2 x 14 padding + 56 icon + 8 gap = 92; a character is 28 px at size 40. The
    // room is up to the button's left edge (458) less the margin, on both sides: 2 x 178 = 356.
    const Case cases[] = {
        {"$0", 220.f, 40},              // 92 + 56: the smallest pill
        {"$9999", 232.f, 40},           // 92 + 140: the pill grows
        {"$57944", 260.f, 40},
        {"$1234567", 316.f, 40},
        {"$2147483647", 0.f, 34},       // 92 + 308 is too wide: the text shrinks to fit 264
        {"$-2147483648", 0.f, 31},
    };
    for (const Case& c : cases) {
        show(c.text);
        SCOPED_TRACE(c.text);
        const glm::vec4 pill = rect("Pill"), icon = rect("Icon"), text = rect("Text"), button = rect("Right");
        if (c.pillWidth > 0.f) {
            EXPECT_NEAR(pill.z - pill.x, c.pillWidth, 0.5f);
        }
        if (c.pixelSize > 0) {
            EXPECT_EQ(fit().appliedPixelSize(), c.pixelSize);
        }
        EXPECT_TRUE(fit().fits());
        EXPECT_TRUE(within(text, pill));
        EXPECT_TRUE(within(icon, pill));
        EXPECT_FALSE(meets(text, icon));
        EXPECT_FALSE(meets(pill, button));
        EXPECT_NEAR((pill.x + pill.z) * 0.5f, 270.f, 0.5f) << "the pill stays centred";
    }
    show("$-2147483648");
    EXPECT_LE(rect("Pill").z, 458.f - 10.f + 0.5f);
}

TEST_F(PillLayout, KeepsClearOfAButtonAddedToTheRowAndOfTheNotch) {
    // A second button joins the row on the left (as ad buttons do); the notch pushes the row down.
    SceneObject& canvas = *tw.world().findObject("HUD");
    auto& left = tw.world().createObject("Left", &canvas).addComponent<UiButtonElement>();
    left.anchor = {0.f, 1.f};
    left.offset = {60.f, -60.f};
    left.size = {64.f, 64.f};
    SafeInsets insets;
    insets.top = 80.f;
    tw.input().setSafeInsets(insets);
    show("$2147483647");
    const glm::vec4 pill = rect("Pill"), l = rect("Left"), r = rect("Right");
    EXPECT_FALSE(meets(pill, l));
    EXPECT_FALSE(meets(pill, r));
    EXPECT_NEAR(pill.w, 960.f - 80.f - 60.f + 32.f, 0.5f) << "the row starts below the notch";
    EXPECT_TRUE(fit().fits());
    EXPECT_EQ(fit().appliedPixelSize(), 31);  // room: 2 x (270 - 92 - 10) - 92 = 244
    // A button in another row leaves the pill alone.
    left.offset = {60.f, -200.f};
    show("$2147483647");
    EXPECT_EQ(fit().appliedPixelSize(), 34);
}

TEST(TextMetricsEstimate, CoversTheUiFontsDigitsWithoutAFont) {
    // DejaVu Sans Bold's digits and "$" advance 0.696 em; the estimate stays above.
    EXPECT_GE(TextMetrics::estimate("$2147483647", 40, true, false), 11 * 0.696f * 40.f);
    EXPECT_GT(TextMetrics::estimate("$1", 40, true, true), TextMetrics::estimate("$1", 40, true, false));
    EXPECT_EQ(TextMetrics::width("", 40, true, true), 0.f);
}

}  // namespace
}  // namespace sp
