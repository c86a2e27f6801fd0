// What the world keeps between lookups: the component classes a lookup of a class walks (learnt
// again once a class gets its first component), the subtree lookup through a class's own
// components (the same answer as a walk over the subtree), and the places of destroyed objects
// that the end of the frame frees (the order of the objects left stays the creation order, as
// madeBefore tells it). And components that rest while nothing is seen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

class Base : public Component {};
class Derived : public Base {};
class Other : public Component {};
class Unrelated : public Component {};

template <class T>
std::vector<T*> active(World& w) {
    std::vector<T*> out;
    w.forEachActive<T>([&](T* c) { out.push_back(c); });
    return out;
}

TEST(LookupCache, AClassFirstMadeAfterALookupIsFoundByTheNextOne) {
    test::TestWorld tw;
    World& w = tw.world();
    tw.load([](World& world) { world.createObject("A").addComponent<Other>(); });
    tw.step();
    EXPECT_TRUE(active<Base>(w).empty());  // learnt: nothing is a Base yet

    SceneObject& b = w.createObject("B");
    Derived& d = b.addComponent<Derived>();
    tw.step();
    EXPECT_EQ(active<Base>(w), std::vector<Base*>{&d}) << "a derived class made later";

    Base& plain = w.createObject("C").addComponent<Base>();
    tw.step();
    EXPECT_EQ(active<Base>(w).size(), 2u) << "the base class itself, made later still";

    // A class whose list emptied and filled again.
    w.destroy(b);
    tw.step();
    EXPECT_EQ(active<Base>(w), std::vector<Base*>{&plain});
    Derived& again = w.createObject("D").addComponent<Derived>();
    tw.step();
    const auto found = active<Base>(w);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(std::find(found.begin(), found.end(), &again), found.end());
    EXPECT_TRUE(active<Unrelated>(w).empty());
    EXPECT_EQ(w.findAll<Other>().size(), 1u);
}

TEST(LookupCache, ALookupInsideAnotherOfANewClassKeepsTheOuterWalkWhole) {
    test::TestWorld tw;
    World& w = tw.world();
    tw.load([](World& world) {
        for (int i = 0; i < 3; ++i) world.createObject("O" + std::to_string(i)).addComponent<Other>();
        world.createObject("B").addComponent<Base>();
    });
    tw.step();
    int outer = 0, inner = 0;
    w.forEachActive<Other>([&](Other*) {
        ++outer;
        // Classes asked for the first time inside the walk.
        w.forEachActive<Base>([&](Base*) { ++inner; });
        w.forEachActive<Unrelated>([&](Unrelated*) { ++inner; });
        w.forEachActive<Derived>([&](Derived*) { ++inner; });
    });
    EXPECT_EQ(outer, 3);
    EXPECT_EQ(inner, 3);
}

TEST(LookupCache, EveryComponentOfAClassSwitchedOnOrNot) {
    test::TestWorld tw;
    World& w = tw.world();
    Base* off = nullptr;
    Base* hidden = nullptr;
    tw.load([&](World& world) {
        world.createObject("On").addComponent<Base>();
        off = &world.createObject("Off").addComponent<Derived>();
        off->setEnabled(false);
        SceneObject& h = world.createObject("Hidden");
        hidden = &h.addComponent<Base>();
        h.setActive(false);
        world.createTemplate("T").addComponent<Base>();
    });
    tw.step();
    int all = 0;
    w.forEachOfType<Base>([&](Base*) { ++all; });
    EXPECT_EQ(all, 4);
    EXPECT_EQ(active<Base>(w).size(), 1u);
}

// The subtree lookup answers what a walk over the subtree answers, in every arrangement.
TEST(LookupCache, TheSubtreeLookupsFindWhatTheWalkFinds) {
    struct Case {
        const char* what;
        std::function<SceneObject&(World&)> build;  // returns the subtree's root
    };
    const Case cases[] = {
        {"none", [](World& w) -> SceneObject& { return w.createObject("Root"); }},
        {"on the root itself and deeper",
         [](World& w) -> SceneObject& {
             SceneObject& r = w.createObject("Root");
             w.createObject("Deep", &w.createObject("Mid", &r)).addComponent<Base>();
             r.addComponent<Other>();
             r.addComponent<Base>();
             return r;
         }},
        {"the earlier sibling's deep one before the later sibling's own",
         [](World& w) -> SceneObject& {
             SceneObject& r = w.createObject("Root");
             SceneObject& first = w.createObject("First", &r);
             SceneObject& second = w.createObject("Second", &r);
             second.addComponent<Base>();  // made first, but later in the subtree's order
             w.createObject("Leaf", &w.createObject("Inner", &first)).addComponent<Derived>();
             return r;
         }},
        {"an inactive branch, a disabled component, a template and another tree",
         [](World& w) -> SceneObject& {
             SceneObject& r = w.createObject("Root");
             SceneObject& hidden = w.createObject("Hidden", &r);
             hidden.addComponent<Base>();
             hidden.setActive(false);
             w.createObject("Elsewhere").addComponent<Base>();
             w.createTemplate("Template").addComponent<Base>();
             SceneObject& last = w.createObject("Last", &r);
             last.addComponent<Other>();
             last.addComponent<Base>().setEnabled(false);  // still found, as by the walk
             last.addComponent<Derived>();
             return r;
         }},
        {"several at every depth, made out of order",
         [](World& w) -> SceneObject& {
             SceneObject& r = w.createObject("Root");
             SceneObject& a = w.createObject("A", &r);
             SceneObject& b = w.createObject("B", &r);
             w.createObject("B1", &b).addComponent<Derived>();
             b.addComponent<Base>();
             a.addComponent<Derived>();
             w.createObject("A2", &w.createObject("A1", &a)).addComponent<Base>();
             a.addComponent<Base>();
             r.addComponent<Derived>();
             w.createObject("C", &r).addComponent<Base>();
             return r;
         }},
        {"the root switched off", [](World& w) -> SceneObject& {
             SceneObject& r = w.createObject("Root");
             w.createObject("Child", &r).addComponent<Base>();
             r.setActive(false);
             return r;
         }},
        {"reparented after it was made", [](World& w) -> SceneObject& {
             SceneObject& r = w.createObject("Root");
             SceneObject& a = w.createObject("A", &r);
             SceneObject& moved = w.createObject("Moved");
             moved.addComponent<Base>();
             w.createObject("B", &r).addComponent<Base>();
             moved.setParent(&a, true);
             return r;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld tw;
        World& w = tw.world();
        SceneObject* root = nullptr;
        tw.load([&](World& world) { root = &c.build(world); });
        tw.step();
        EXPECT_EQ(w.allInSubtree<Base>(*root), root->getComponentsInChildren<Base>());
        EXPECT_EQ(w.allInSubtree<Derived>(*root), root->getComponentsInChildren<Derived>());
        EXPECT_EQ(w.firstInSubtree<Base>(*root), root->getComponentInChildren<Base>());
        EXPECT_EQ(w.firstInSubtree<Derived>(*root), root->getComponentInChildren<Derived>());
        EXPECT_EQ(w.firstInSubtree<Unrelated>(*root), nullptr);
    }
}

std::vector<std::string> rootNames(const World& w) {
    std::vector<std::string> out;
    for (const SceneObject* o : w.roots()) out.push_back(o->name());
    return out;
}

// Destroyed objects are freed at the end of their frame wherever they stand, many at a time or
// a few, with slots given again in the same frame; the objects left keep their order.
TEST(LookupCache, FreeingDestroyedObjectsKeepsTheOrderOfTheRest) {
    test::TestWorld tw;
    World& w = tw.world();
    tw.load([](World&) {});
    std::vector<std::string> expected;
    std::vector<SceneObject*> live;
    int made = 0;
    auto make = [&] {
        SceneObject& o = w.createObject("O" + std::to_string(made++));
        o.addComponent<Other>();
        w.createObject("child", &o).addComponent<Base>();
        live.push_back(&o);
    };
    for (int i = 0; i < 200; ++i) make();
    tw.step();
    for (int round = 0; round < 12; ++round) {
        // Every third object goes, a component of every fifth, and new ones take freed slots at once.
        std::vector<SceneObject*> kept;
        for (size_t i = 0; i < live.size(); ++i) {
            if ((i + static_cast<size_t>(round)) % 3 == 0) {
                w.destroy(*live[i]);
            } else {
                if (i % 5 == 0)
                    if (Other* part = live[i]->getComponent<Other>()) w.destroy(*part);
                kept.push_back(live[i]);
            }
        }
        w.destroyImmediate(*kept.back());
        kept.pop_back();
        live = kept;
        for (int i = 0; i < 30; ++i) make();
        tw.step();
        expected.clear();
        for (const SceneObject* o : live) expected.push_back(o->name());
        EXPECT_EQ(rootNames(w), expected) << "round " << round;
        EXPECT_EQ(w.objectCount(), live.size() * 2) << "round " << round;
        size_t parts = 0;
        w.forEachActive<Other>([&](Other*) { ++parts; });
        size_t withPart = 0;
        for (const SceneObject* o : live) withPart += o->components().size();
        EXPECT_EQ(parts, withPart) << "destroyed parts are gone from their objects";
        const auto roots = w.roots();
        for (size_t i = 1; i < roots.size(); i += 7) {
            EXPECT_TRUE(w.madeBefore(*roots[i - 1], *roots[i])) << "round " << round;
            EXPECT_FALSE(w.madeBefore(*roots[i], *roots[i - 1])) << "round " << round;
        }
    }
}

// A component whose every-frame moment is only for the eye rests while nothing is seen and
// takes it up again once visuals are wanted; one that is destroyed meanwhile stays gone.
class Shown : public Component {
  public:
    int updates = 0;

  protected:
    void onUpdate() override {
        ++updates;
        if (!world().visualsWanted()) restUntilSeen();
    }
};

TEST(RestUntilSeen, AnEyeOnlyComponentRestsWhileNothingIsSeen) {
    test::TestWorld tw;
    World& w = tw.world();
    Shown* a = nullptr;
    Shown* b = nullptr;
    tw.load([&](World& world) {
        a = &world.createObject("A").addComponent<Shown>();
        b = &world.createObject("B").addComponent<Shown>();
    });
    tw.step(3);
    EXPECT_EQ(a->updates, 3);
    w.setVisualsWanted(false);
    tw.step(5);
    EXPECT_EQ(a->updates, 4) << "one more frame, then it rests";
    EXPECT_EQ(b->updates, 4);
    w.destroy(b->object());
    tw.step();
    w.setVisualsWanted(true);
    tw.step(2);
    EXPECT_EQ(a->updates, 6) << "every frame again";
    w.setVisualsWanted(false);
    tw.step(2);
    EXPECT_EQ(a->updates, 7) << "and resting again";
    Shown& c = w.createObject("C").addComponent<Shown>();
    tw.step(2);
    EXPECT_EQ(c.updates, 1) << "one made while nothing is seen rests after its first frame";
    w.setVisualsWanted(true);
    tw.step();
    EXPECT_EQ(a->updates, 8);
    EXPECT_EQ(c.updates, 2);
}

}  // namespace
}  // namespace sp
