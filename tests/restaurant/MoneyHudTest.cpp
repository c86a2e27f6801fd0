/*
 * Checks the player's money from the change in GameManager through the stored value to the counter
 * drawn by CanvasUiManager, and also the drag hint and the developer keys. The fixture builds the
 * same small scene for a first launch and for a restart, while the store outlives the scene, so
 * values written before a restart can be read after it. The held and stored amounts change within
 * the call; the drawn text follows over later steps. Tests therefore read shown() for the target
 * and drawn() for what is on screen in the current frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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
    // Set while the scene is being built, so the flag is in place before the first step handles
    // any key.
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
    // Looked up on every call, because a restart or a scene reload replaces the objects; do not
    // keep the reference across either.
    GameManager& gm() { return *tw.world().findFirst<GameManager>(); }
    CanvasUiManager& hud() { return *tw.world().findFirst<CanvasUiManager>(); }
    /// The amount the counter shows once its count is over.
    std::string shown() { return hud().targetText(); }
    /// The text drawn this frame.
    std::string drawn() { return hud().collectedMoney->text; }
    // Tests whether the hint object still exists, not whether it is active: the hint is destroyed
    // when it goes.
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
    EXPECT_EQ(drawn(), "$2") << "a load shows the amount at once, without counting from zero";
    EXPECT_EQ(gm().collectedMoney, 2);
}

// A change counts the drawn counter towards the new amount over a short time, up or down, never
// past it; the real amount (stored and held) changes at once. A change in the middle of a count
// goes on from what is drawn.
TEST_F(MoneyHudTest, TheCounterCountsToTheNewAmount) {
    start();
    const float frame = 1.f / 60.f;
    // Enough steps to finish a count: the duration in frames rounded up, plus one to spare. A
    // count of 0.5 s would give 30 + 1 = 31.
    const int countFrames = static_cast<int>(std::ceil(hud().countSeconds / frame)) + 1;
    struct Case {
        int32_t change;  // added (or, negative, taken)
        const char* what;
    } cases[] = {{100, "up"},
                 {-60, "down"},
                 {2, "by a little"},
                 {std::numeric_limits<int32_t>::max(), "to the 32-bit limit"},
                 {-std::numeric_limits<int32_t>::max(), "from the limit to zero"},
                 {-5, "below zero"}};
    // The cases build on each other, each starting from the amount the last one left: 0, 100, 40,
    // 42, the 32-bit limit (42 + max saturates), 0, -5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t before = hud().moneyShown();
        // The previous count must be over, or the starting amount would be a passing value and not
        // the held one.
        ASSERT_FALSE(hud().counting());
        if (c.change > 0) gm().AddMoney(c.change);
        else gm().LessMoney(-c.change);
        const int32_t target = gm().collectedMoney;
        EXPECT_EQ(tw.store().getInt("MoneyAmount"), target) << "stored at once";
        EXPECT_EQ(hud().moneyTarget(), target);
        EXPECT_EQ(shown(), CanvasUiManager::moneyLabel(target));
        // No step has run since the change, so the text still has to be the old one.
        EXPECT_EQ(drawn(), CanvasUiManager::moneyLabel(before)) << "nothing jumps in the frame of the change";
        int32_t last = before;
        bool between = false;
        for (int i = 0; i < countFrames; ++i) {
            tw.step();
            const int32_t now = hud().moneyShown();
            EXPECT_EQ(drawn(), CanvasUiManager::moneyLabel(now));
            // Monotonic towards the target, never past it.
            if (target > before) {
                EXPECT_GE(now, last);
                EXPECT_LE(now, target);
            } else {
                EXPECT_LE(now, last);
                EXPECT_GE(now, target);
            }
            if (now != before && now != target) between = true;
            last = now;
        }
        EXPECT_EQ(drawn(), CanvasUiManager::moneyLabel(target)) << "the count ends on the amount";
        EXPECT_FALSE(hud().counting());
        // The difference is taken in 64 bits because two int32_t amounts can lie further apart
        // than 32 bits hold. For a change of 2, only one amount lies between, and no frame has to
        // land on it.
        if (std::abs(static_cast<int64_t>(target) - before) > 2) {
            EXPECT_TRUE(between) << "amounts between were shown";
        }
    }

    // A second change while counting: the count goes on from the drawn amount to the new total.
    gm().collectedMoney = 0;
    // The field was written directly, so this call passes the new amount on to the store and the
    // counter; the steps after it let the count settle at 0.
    gm().ShowAndSave();
    tw.step(countFrames);
    gm().AddMoney(1000);
    tw.step(countFrames / 3);
    const int32_t midway = hud().moneyShown();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1000);
    gm().LessMoney(500);
    tw.step();
    // Together with the next check this needs midway to be 500 or more after a third of the count,
    // so the count must run fast at first; a steady one would be near 333.
    EXPECT_LE(hud().moneyShown(), midway) << "turns round towards 500";
    EXPECT_GE(hud().moneyShown(), 500);
    tw.step(countFrames);
    EXPECT_EQ(drawn(), "$500");
}

TEST_F(MoneyHudTest, MoneyTextAndSaturation) {
    start();
    // A zero add or less skips that call. In the last row, taking the minimum from 10 means 10 +
    // 2147483648, which is past the limit and so clamps to 2147483647.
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
    // Several idle steps show that time alone does not remove the hint.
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
    // Gives the delete-all key a second entry to remove besides the money.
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
    // Deleting left the held 60 alone, so the next change writes the full total of 62 back to the
    // store, not just the 2.
    gm().AddMoney(2);
    EXPECT_EQ(tw.store().getInt("MoneyAmount"), 62);

    const int loads = tw.world().sceneLoads();
    tw.key(Key::R);
    tw.step();
    EXPECT_EQ(tw.world().sceneLoads(), loads + 1);
    // The reload happened in the step before; this one lets the new scene's objects start and read
    // the store.
    tw.step();
    EXPECT_EQ(gm().collectedMoney, 62) << "reloaded from the store";
    EXPECT_TRUE(hintShown()) << "the hint is back after delete-all";
}

TEST_F(MoneyHudTest, DeveloperKeysAreOffByDefault) {
    // moneyScene turns the keys on unless told otherwise, so they are switched off explicitly
    // here.
    start(false);
    tw.key(Key::M);
    tw.key(Key::P);
    tw.step();
    EXPECT_EQ(gm().collectedMoney, 0);
}

}  // namespace
}  // namespace sp
