/*
 * Drives a Joystick with scripted pointer input in a test world and checks its direction, where
 * its base and knob end up on screen, and whether they are shown. makeJoystick wires the three
 * components under one canvas; the table test then replays the frames of a Case, one world step
 * per frame, and compares the state only after the last one. Every row runs with the knob beside
 * the base and nested in it, and both must give the same result. Each test steps once before it
 * acts, so the joystick has started and hidden its images.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiImageElement.h"
#include "restaurant/Joystick.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

// Raw pointers into the world that makeJoystick filled; use them only while that world is alive.
struct Joy {
    Joystick* stick;
    UiImageElement* base;
    UiImageElement* knob;
};

// A canvas object with the joystick, its base (100 canvas units wide) and its knob; the knob
// is nested in the base or not.
Joy makeJoystick(World& w, bool fixed, bool nested, float range = 0.5f) {
    SceneObject& canvas = w.createObject("Canvas");
    SceneObject& baseObj = w.createObject("JoystickBase", &canvas);
    // A nested knob is carried along when the base moves, a sibling is not. The tests compare
    // screen positions, so one set of expected values fits both.
    SceneObject& knobObj = w.createObject("JoystickKnob", nested ? &baseObj : &canvas);
    auto& base = baseObj.addComponent<UiImageElement>();
    base.size = {100.f, 100.f};
    auto& knob = knobObj.addComponent<UiImageElement>();
    knob.size = {40.f, 40.f};
    auto& stick = canvas.addComponent<Joystick>();
    stick.center = &base;
    stick.knob = &knob;
    stick.range = range;
    stick.fixedJoystick = fixed;
    return {&stick, &base, &knob};
}

struct Frame {
    enum Kind { None, Down, Move, Up } kind;
    // Has a default so that a None frame can be written without a position.
    glm::vec2 at{0.f};
};

// One input sequence and the state expected after its last frame; states in between are not
// compared.
struct Case {
    std::string name;
    bool fixed;
    glm::vec2 presetDirection;  // direction before the sequence
    std::vector<Frame> frames;
    glm::vec2 direction;
    glm::vec2 base;
    glm::vec2 knob;
    bool visible;
};

class JoystickTest : public ::testing::Test {
  protected:
    test::TestWorld tw;
};

TEST_F(JoystickTest, StartsHidden) {
    Joy j = makeJoystick(tw.world(), false, false);
    tw.step();
    EXPECT_FALSE(j.base->object().activeSelf());
    EXPECT_FALSE(j.knob->object().activeSelf());
    EXPECT_EQ(j.stick->direction, glm::vec2(0.f));
}

TEST_F(JoystickTest, CasesForBothNestingsOfTheKnob) {
    using F = Frame;
    const float r = 50.f;  // 100 wide x range 0.5
    // The trailing rows in numbers: a finger at 400 is 300 from the base at 100, so the base moves
    // to 400 - 50 = 350 and the knob sits at 400. Going back to 340 is 10 left of the new base and
    // inside the radius, so the base stays at 350 and the direction flips to -1.
    const std::vector<Case> cases = {
        {"down this frame: shown on the finger, direction unchanged",
         false,
         {0.f, 1.f},
         {{F::Down, {100, 100}}},
         {0.f, 1.f},
         {100, 100},
         {100, 100},
         true},
        {"holding still on the same spot gives zero",
         false,
         {0.f, 0.f},
         {{F::Down, {100, 100}}, {F::None}},
         {0.f, 0.f},
         {100, 100},
         {100, 100},
         true},
        {"a small drag gives a unit direction",
         false,
         {0.f, 0.f},
         {{F::Down, {100, 100}}, {F::Move, {101, 101}}},
         {0.70710677f, 0.70710677f},
         {100, 100},
         {101, 101},
         true},
        {"fixed base: the knob stops at width x range",
         true,
         {0.f, 0.f},
         {{F::Down, {100, 100}}, {F::Move, {400, 100}}},
         {1.f, 0.f},
         {100, 100},
         {100 + r, 100},
         true},
        {"trailing base: dragged along, the knob on the edge towards the finger",
         false,
         {0.f, 0.f},
         {{F::Down, {100, 100}}, {F::Move, {400, 100}}},
         {1.f, 0.f},
         {400 - r, 100},
         {400, 100},
         true},
        {"trailing base then back inside the radius",
         false,
         {0.f, 0.f},
         {{F::Down, {100, 100}}, {F::Move, {400, 100}}, {F::Move, {340, 100}}},
         {-1.f, 0.f},
         {350, 100},
         {340, 100},
         true},
        {"lifting hides and zeroes",
         false,
         {0.f, 0.f},
         {{F::Down, {100, 100}}, {F::Move, {130, 100}}, {F::Up, {130, 100}}},
         {0.f, 0.f},
         {100, 100},
         {130, 100},
         false},
        {"nothing happening changes nothing",
         false,
         {0.5f, 0.5f},
         {{F::None}, {F::None}},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         false},
        // 1e-5: a knob this close to the base has no direction.
        {"below 1e-5 from the base: zero",
         false,
         {0.f, 0.f},
         {{F::Down, {0, 0}}, {F::Move, {5e-6f, 0}}},
         {0.f, 0.f},
         {0, 0},
         {5e-6f, 0},
         true},
        {"above 1e-5 from the base: a unit vector",
         false,
         {0.f, 0.f},
         {{F::Down, {0, 0}}, {F::Move, {2e-5f, 0}}},
         {1.f, 0.f},
         {0, 0},
         {2e-5f, 0},
         true},
        // 1e-10: a finger this close beyond the edge does not drag the base.
        {"just beyond the edge (within 1e-10 squared): the base stays",
         false,
         {0.f, 0.f},
         {{F::Down, {0, 0}}, {F::Move, {r + 4e-6f, 0}}},
         {1.f, 0.f},
         {0, 0},
         {r, 0},
         true},
        {"further beyond the edge: the base follows",
         false,
         {0.f, 0.f},
         {{F::Down, {0, 0}}, {F::Move, {r + 1e-3f, 0}}},
         {1.f, 0.f},
         {1e-3f, 0},
         {r + 1e-3f, 0},
         true},
    };
    for (bool nested : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (nested ? " (knob nested in base)" : " (knob beside base)"));
            // A fresh world for each row, so no shown image, base position or held pointer carries
            // over from the row before.
            test::TestWorld w;
            Joy j = makeJoystick(w.world(), c.fixed, nested);
            w.step();  // started: hidden
            // Set after the start step, which leaves the direction at zero; the rows that expect
            // no change need this value to survive the frames.
            j.stick->direction = c.presetDirection;
            for (const Frame& f : c.frames) {
                // Input goes in before the step that is to see it. A None frame sends nothing but
                // still steps, which is how a finger held still is played.
                if (f.kind == Frame::Down) w.pointerDown(f.at);
                if (f.kind == Frame::Move) w.pointerMove(f.at);
                if (f.kind == Frame::Up) w.pointerUp(f.at);
                w.step();
            }
            EXPECT_NEAR(j.stick->direction.x, c.direction.x, 1e-5f);
            EXPECT_NEAR(j.stick->direction.y, c.direction.y, 1e-5f);
            // The tolerance scales with the expected knob x: 4e-4 at 400, but 1e-7 near zero,
            // where a looser one could not tell 5e-6 from 0.
            const float eps = std::max(1e-7f, 1e-6f * std::abs(c.knob.x));
            EXPECT_NEAR(j.base->screenPosition().x, c.base.x, eps);
            EXPECT_NEAR(j.base->screenPosition().y, c.base.y, 1e-4f);
            EXPECT_NEAR(j.knob->screenPosition().x, c.knob.x, eps);
            EXPECT_NEAR(j.knob->screenPosition().y, c.knob.y, 1e-4f);
            EXPECT_EQ(j.base->object().activeSelf(), c.visible);
            EXPECT_EQ(j.knob->object().activeSelf(), c.visible);
        }
    }
}

// Calls ShowHide directly and checks without a step between, so the switch has to take effect
// within the call.
TEST_F(JoystickTest, ShowHideSwitchesBothImages) {
    Joy j = makeJoystick(tw.world(), false, false);
    tw.step();
    j.stick->ShowHide(true);
    EXPECT_TRUE(j.base->object().activeSelf());
    EXPECT_TRUE(j.knob->object().activeSelf());
    j.stick->ShowHide(false);
    EXPECT_FALSE(j.base->object().activeSelf());
    EXPECT_FALSE(j.knob->object().activeSelf());
}

}  // namespace
}  // namespace sp
