/*
 * Checks a log panel that code can write to through a static call, and the toggle that shows or
 * hides it. Log reaches the panel through the static instance, which is taken by the first logger
 * placed on an object and is kept through a scene reload. Because instance is shared by the whole
 * process, the test without a panel and the fixture both assert that it is empty before they build
 * anything.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_diag/Devlogger.h"
#include "engine/core/World.h"
#include "support/TestWorld.h"

namespace {

/// A panel object "Log" under "Canvas", a caption object and the Devlogger on its own object.
struct PanelScene {
    Devlogger* logger = nullptr;
    sp::SceneObject* canvas = nullptr;
    sp::UiTextElement* msg = nullptr;
    sp::UiTextElement* caption = nullptr;
};

// The text sits on its own object because toggling switches that object off. The caption is its
// sibling and the logger a separate root, so both stay active while the panel is hidden.
PanelScene buildPanel(sp::World& w, const std::string& name = "Devlogger") {
    PanelScene s;
    s.canvas = &w.createObject("Canvas");
    s.msg = &w.createObject("Log", s.canvas).addComponent<sp::UiTextElement>();
    s.caption = &w.createObject("Caption", s.canvas).addComponent<sp::UiTextElement>();
    s.caption->text = "Close Log";
    s.logger = &w.createObject(name).addComponent<Devlogger>();
    s.logger->msg = s.msg;
    s.logger->buttonText = s.caption;
    return s;
}

TEST(DevloggerWithoutPanel, LogAndToggleDoNothing) {
    ASSERT_EQ(Devlogger::instance, nullptr);
    Devlogger::Log("nobody listens", false);
    Devlogger::Log("nobody listens", true);
    sp::test::TestWorld tw;
    tw.load([](sp::World&) {});
    Devlogger unattached;  // not on any object: instance is still absent
    unattached.ToggleLogger();
    EXPECT_EQ(Devlogger::instance, nullptr);
}

class DevloggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Devlogger::instance, nullptr);
        tw.load([&](sp::World& w) { scene = buildPanel(w); });
    }
    sp::SceneObject& panel() { return scene.msg->object(); }

    sp::test::TestWorld tw;
    PanelScene scene;
};

TEST_F(DevloggerTest, LogReplacesOrAppendsWithoutSeparator) {
    struct Write {
        const char* text;
        bool append;
        const char* shown;
    };
    // The rows run in order on one panel and the text carries over: B appended to A gives AB, then
    // a replacing write starts afresh.
    const Write writes[] = {
        {"A", true, "A"},         {"B", true, "AB"},       {"fresh", false, "fresh"}, {"", true, "fresh"},
        {" line", true, "fresh line"}, {"", false, ""},   {"x\ny", true, "x\ny"},    {"only", false, "only"},
    };
    for (const Write& w : writes) {
        Devlogger::Log(w.text, w.append);
        EXPECT_EQ(scene.msg->text, w.shown) << w.text << " append=" << w.append;
    }
}

TEST_F(DevloggerTest, TwoTogglesReturnToTheFirstVisibilityAndTheCaptionFollows) {
    ASSERT_TRUE(panel().activeInHierarchy());
    scene.logger->ToggleLogger();
    EXPECT_FALSE(panel().activeSelf());
    EXPECT_EQ(scene.caption->text, "Open Log");
    scene.logger->ToggleLogger();
    EXPECT_TRUE(panel().activeSelf());
    EXPECT_TRUE(panel().activeInHierarchy());
    EXPECT_EQ(scene.caption->text, "Close Log");
}

TEST_F(DevloggerTest, WithAHiddenParentEveryToggleActivatesThePanelWhichStaysInvisible) {
    scene.canvas->setActive(false);
    panel().setActive(false);
    scene.caption->text = "";
    // The toggle goes by visibility in the hierarchy, not by the panel's own flag. Under the
    // hidden canvas the panel is not visible, so a second or third call activates it again rather
    // than switching it off.
    for (int i = 0; i < 3; ++i) {
        scene.logger->ToggleLogger();
        EXPECT_TRUE(panel().activeSelf());
        EXPECT_FALSE(panel().activeInHierarchy());
        EXPECT_EQ(scene.caption->text, "Open Log");
    }
}

TEST_F(DevloggerTest, ToggleWorksOnTheLivePanelAndByName) {
    EXPECT_GE(scene.logger->type().findMethod("ToggleLogger"), 0);
    tw.step();
    // invoke finds the method by its name, so it must stay registered under it; the step that
    // follows lets the call run.
    scene.logger->invoke("ToggleLogger", 0.f);
    tw.step();
    EXPECT_FALSE(panel().activeSelf());
    EXPECT_EQ(scene.caption->text, "Open Log");
}

TEST_F(DevloggerTest, LogWritesToAnInactivePanelToo) {
    scene.logger->ToggleLogger();
    Devlogger::Log("while hidden", false);
    EXPECT_EQ(scene.msg->text, "while hidden");
}

TEST_F(DevloggerTest, SecondPanelDestroysItsObjectAndTheFirstSurvivesReload) {
    EXPECT_EQ(Devlogger::instance, scene.logger);
    // The reload runs the fixture's setup again, which overwrites scene with the second panel, so
    // the first logger has to be held separately.
    sp::Ref<Devlogger> first(scene.logger);
    tw.step();
    tw.world().requestReload();  // the setup builds a second panel and logger
    tw.step();
    EXPECT_TRUE(first.alive());
    EXPECT_EQ(Devlogger::instance, first.get());
    EXPECT_EQ(tw.world().findAll<Devlogger>().size(), 1u);
    // The survivor still points at the first scene's text elements, which the reload destroyed:
    // writing must not fail.
    Devlogger::Log("after reload", false);
}

}  // namespace
