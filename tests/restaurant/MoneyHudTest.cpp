#include <gtest/gtest.h>

#include <limits>

#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiTextElement.h"
#include "restaurant/CanvasUiManager.h"
#include "restaurant/GameManager.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

// The HUD and the money holder as the scene builds them.
void moneyScene(World& w, bool devKeys = true) {
    SceneObject& canvas = w.createObject("HUD");
    canvas.addComponent<UiCanvas>();
    auto& hud = canvas.addComponent<CanvasUiManager>();
    auto& text = w.createObject("MoneyText", &canvas).addComponent<UiTextElement>();
    hud.collectedMoney = Ref<UiTextElement>(text);
    hud.dragToMoveWindow = w.createObject("DragToMove", &canvas).ref();
    w.createObject("GameManager").addComponent<GameManager>().developerKeys = devKeys;
}

class MoneyHudTest : public ::testing::Test {
protected:
    void start(bool devKeys = true) {
        tw.load([devKeys](World& w) { moneyScene(w, devKeys); });
        tw.step();
    }
    void restart() {
        tw.restart([](World& w) { moneyScene(w); });
        tw.step();
    }
    GameManager& gm() { return *tw.world().findFirst<GameManager>(); }
    std::string shown() { return tw.world().findFirst<CanvasUiManager>()->collectedMoney->text; }
    bool hintShown() { return tw.world().findFirst<CanvasUiManager>()->dragToMoveWindow.alive(); }
    test::TestWorld tw;
};

TEST_F(MoneyHudTest, FirstLaunchShowsZeroAndStoresNothingUntilTheFirstChange) {
    start();
    EXPECT_EQ(gm().collectedMoney, 0);
    EXPECT_EQ(shown(), "$0");
    EXPECT_FALSE(tw.store().hasKey("MoneyAmount"));
    gm().AddMoney(2);
    EXPECT_EQ(shown(), "$2");
    EXPECT_EQ(tw.store().getInt("MoneyAmount"), 2);
    tw.step();
    restart();
    EXPECT_EQ(shown(), "$2");
    EXPECT_EQ(gm().collectedMoney, 2);
}

TEST_F(MoneyHudTest, MoneyTextAndSaturation) {
    start();
    struct Case {
        int32_t start;
        int32_t add;
        int32_t less;
        int32_t expected;
        const char* text;
    } cases[] = {
        {3, 0, 5, -2, "$-2"},
        {0, 1250, 0, 1250, "$1250"},
        {std::numeric_limits<int32_t>::max() - 1, 5, 0, std::numeric_limits<int32_t>::max(), "$2147483647"},
        {std::numeric_limits<int32_t>::min() + 1, 0, 5, std::numeric_limits<int32_t>::min(), "$-2147483648"},
        {10, 0, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), "$2147483647"},
    };
    for (const Case& c : cases) {
        gm().collectedMoney = c.start;
        if (c.add) gm().AddMoney(c.add);
        if (c.less) gm().LessMoney(c.less);
        EXPECT_EQ(gm().collectedMoney, c.expected) << c.text;
        EXPECT_EQ(shown(), c.text);
        EXPECT_EQ(tw.store().getInt("MoneyAmount"), c.expected);
    }
}

TEST_F(MoneyHudTest, HintShowsUntilTheFirstTouchAndNeverAgain) {
    start();
    tw.step(5);
    EXPECT_TRUE(hintShown());
    EXPECT_FALSE(tw.store().hasKey("DragWindow"));
    tw.pointerDown({100, 100});
    tw.step();
    EXPECT_FALSE(hintShown());
    EXPECT_TRUE(tw.store().hasKey("DragWindow"));
    EXPECT_EQ(tw.store().getString("DragWindow", "x"), "");
    tw.pointerUp({100, 100});
    tw.step();
    restart();
    EXPECT_FALSE(hintShown()) << "removed at once on a later launch";
}

TEST_F(MoneyHudTest, DeveloperKeysDeleteAllReloadAndAddFifty) {
    start();
    gm().AddMoney(10);
    tw.store().setString("DragWindow", "");
    tw.key(Key::M);
    tw.step();
    EXPECT_EQ(gm().collectedMoney, 60);
    EXPECT_EQ(tw.store().getInt("MoneyAmount"), 60);

    tw.key(Key::P);
    tw.step();
    EXPECT_FALSE(tw.store().hasKey("MoneyAmount"));
    EXPECT_FALSE(tw.store().hasKey("DragWindow"));
    EXPECT_EQ(gm().collectedMoney, 60) << "the running game keeps its state";
    EXPECT_EQ(shown(), "$60");
    gm().AddMoney(2);
    EXPECT_EQ(tw.store().getInt("MoneyAmount"), 62);

    const int loads = tw.world().sceneLoads();
    tw.key(Key::R);
    tw.step();
    EXPECT_EQ(tw.world().sceneLoads(), loads + 1);
    tw.step();
    EXPECT_EQ(gm().collectedMoney, 62) << "reloaded from the store";
    EXPECT_TRUE(hintShown()) << "the hint is back after delete-all";
}

TEST_F(MoneyHudTest, DeveloperKeysAreOffByDefault) {
    start(false);
    tw.key(Key::M);
    tw.key(Key::P);
    tw.step();
    EXPECT_EQ(gm().collectedMoney, 0);
}

}  // namespace
}  // namespace sp
