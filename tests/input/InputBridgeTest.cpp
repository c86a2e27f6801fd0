/*
 * Checks how platform events become the input state that game code polls. InputBridge forwards
 * events one at a time into Input, and beginFrame then turns what has gathered into that frame's
 * pointer and key answers. Down, up and cancelled hold for one frame, while held lasts until the
 * pointer is lifted or cancelled. The tests therefore forward events first, call beginFrame next
 * and only then read the state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputBridge.h"

namespace sp {
namespace {

// Builds an event with just the parts a test needs; the size is not covered, so a resize sets it
// afterwards.
PlatformEvent ev(PlatformEvent::Type t, glm::vec2 p = {}, std::string key = {}) {
    PlatformEvent e;
    e.type = t;
    e.position = p;
    e.key = std::move(key);
    return e;
}

void forwardAll(const std::vector<PlatformEvent>& events, Input& input) {
    for (const PlatformEvent& e : events) InputBridge::forward(e, input);
}

TEST(InputBridge, PointerAndKeysReachInputInOrder) {
    World world;
    Input input;
    world.setInput(&input);
    forwardAll({ev(PlatformEvent::Type::PointerDown, {10, 20}), ev(PlatformEvent::Type::PointerMove, {30, 40}),
                ev(PlatformEvent::Type::KeyDown, {}, "m"), ev(PlatformEvent::Type::KeyDown, {}, "escape"),
                ev(PlatformEvent::Type::KeyDown, {}, "left shift")},
               input);
    // The press and the move fall in the same frame: the press is still reported, and the position
    // is the later one, (30, 40).
    input.beginFrame(world);
    EXPECT_TRUE(input.pointerDown());
    EXPECT_TRUE(input.pointerHeld());
    EXPECT_EQ(input.pointerPosition(), glm::vec2(30, 40));
    EXPECT_TRUE(input.keyDown(Key::M));
    EXPECT_TRUE(input.keyDown(Key::Escape));
    EXPECT_FALSE(input.keyDown(Key::P));

    InputBridge::forward(ev(PlatformEvent::Type::PointerUp, {31, 41}), input);
    // The second frame starts with the pointer held from the first, so the lift shows as up and
    // ends the hold.
    input.beginFrame(world);
    EXPECT_TRUE(input.pointerUp());
    EXPECT_FALSE(input.pointerHeld());
}

// A size change is Input's screen size; the background, coming back and closing are the
// program's, and leave the pointer, the keys and the world as they were.
TEST(InputBridge, ResizeSetsTheScreenSizeAndLifecycleEventsPassInputBy) {
    World world;
    Input input;
    world.setInput(&input);
    PlatformEvent resized = ev(PlatformEvent::Type::Resized);
    resized.size = {720, 1280};
    InputBridge::forward(resized, input);
    // The size is readable straight away, before any beginFrame.
    EXPECT_EQ(input.screenSize(), glm::vec2(720, 1280));
    InputBridge::forward(ev(PlatformEvent::Type::PointerDown, {5, 5}), input);
    // These three come between the press and the frame that reports it, so a lifecycle event that
    // reset the pointer would lose the press.
    forwardAll({ev(PlatformEvent::Type::Pause), ev(PlatformEvent::Type::Resume), ev(PlatformEvent::Type::Quit)}, input);
    input.beginFrame(world);
    EXPECT_FALSE(world.paused());
    EXPECT_TRUE(input.pointerDown());
    EXPECT_FALSE(input.pointerUp());
    EXPECT_FALSE(input.pointerCancelled());
    EXPECT_EQ(input.screenSize(), glm::vec2(720, 1280));
}

TEST(InputBridge, ACancelledPointerIsUpButMarkedCancelled) {
    World world;
    Input input;
    InputBridge::forward(ev(PlatformEvent::Type::PointerDown, {5, 5}), input);
    input.beginFrame(world);
    InputBridge::forward(ev(PlatformEvent::Type::PointerCancel, {6, 6}), input);
    input.beginFrame(world);
    // A cancel sets both flags, so code that acts on a lift has to look at pointerCancelled() as
    // well.
    EXPECT_TRUE(input.pointerUp());
    EXPECT_TRUE(input.pointerCancelled());
    EXPECT_FALSE(input.pointerHeld());
    // A cancel with nothing held changes nothing; a plain lift is not a cancel.
    InputBridge::forward(ev(PlatformEvent::Type::PointerCancel, {6, 6}), input);
    // This frame also clears the up flag left from the cancel before, so a false answer shows both
    // that the flag expired and that the second cancel raised no new one.
    input.beginFrame(world);
    EXPECT_FALSE(input.pointerUp());
    InputBridge::forward(ev(PlatformEvent::Type::PointerDown, {5, 5}), input);
    input.beginFrame(world);
    InputBridge::forward(ev(PlatformEvent::Type::PointerUp, {5, 5}), input);
    input.beginFrame(world);
    EXPECT_TRUE(input.pointerUp());
    EXPECT_FALSE(input.pointerCancelled());
}

}  // namespace
}  // namespace sp
