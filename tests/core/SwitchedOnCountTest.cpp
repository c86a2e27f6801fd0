// The world's count of components becoming active and enabled: it moves when a component is made
// in an active object, when a component or its object is switched on, and at no other moment.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/World.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

class Part : public Component {};

TEST(SwitchedOnCount, CountsEveryComponentThatBecomesActiveAndEnabled) {
    test::TestWorld tw;
    World& w = tw.world();
    Part* first = nullptr;
    tw.load([&](World& world) {
        SceneObject& o = world.createObject("A");
        first = &o.addComponent<Part>();
        o.addComponent<Part>();
    });
    tw.step();
    const uint64_t loaded = w.switchedOnCount();
    EXPECT_EQ(loaded, 2u) << "both parts of the loaded scene";

    struct Step {
        const char* what;
        std::function<void()> act;
        uint64_t more;
    };
    SceneObject* b = nullptr;
    const Step steps[] = {
        {"a frame with no change", [] {}, 0},
        {"a component disabled", [&] { first->setEnabled(false); }, 0},
        {"the same enabled again", [&] { first->setEnabled(true); }, 1},
        {"its object switched off", [&] { first->object().setActive(false); }, 0},
        {"and on: both parts", [&] { first->object().setActive(true); }, 2},
        {"an object made with a part", [&] { b = &w.createObject("B"); b->addComponent<Part>(); }, 1},
        {"a part added to a switched-off object", [&] {
             b->setActive(false);
             b->addComponent<Part>();
         }, 0},
        {"that object switched on: its two parts", [&] { b->setActive(true); }, 2},
        {"an object destroyed", [&] { w.destroy(*b); }, 0},
    };
    uint64_t expected = loaded;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        tw.step();
        expected += s.more;
        EXPECT_EQ(w.switchedOnCount(), expected);
    }
}

}  // namespace
}  // namespace sp
