// A step looks only at the colliders it was told of: switched on, settings written, or their
// object's world transform changed. These cases make each kind of change to a collider that has
// rested long enough to sit in the resting grid and check that the next step sees it, that a
// collider nobody touched stays as it was, and that a long random mix of hierarchy changes keeps
// the contacts exactly those a test of every pair finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/TransformWatch.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereCollider.h"
#include "physics/PhysicsTestSupport.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

using Trace = std::vector<std::string>;

size_t pickObject(Random& rng, size_t n) { return static_cast<size_t>(rng.range(0, static_cast<int32_t>(n))); }

/// A ball at x = 4 and a trigger zone held two levels down: root -> arm -> zone, the zone at the
/// origin while nothing moved. A filler row of resting colliders makes the step build its
/// resting grid.
struct ZoneRig {
    SceneObject* root;
    SceneObject* arm;
    SceneObject* zone;
    BoxCollider* box;
    SceneObject* ball;
    SphereCollider* sphere;
};

class ChangeTrackingTest : public ::testing::Test {
  protected:
    void stepPhysics(int n = 1) {
        for (int i = 0; i < n; ++i) tw.world().step(0.02f);
    }
    SceneObject& object(const std::string& name, glm::vec3 position, SceneObject* parent = nullptr) {
        SceneObject& o = tw.world().createObject(name, parent);
        o.setLocalPosition(position);
        o.addComponent<test::ContactRecorder>().out = &trace;
        return o;
    }
    ZoneRig rig() {
        ZoneRig r{};
        r.root = &tw.world().createObject("root");
        r.arm = &tw.world().createObject("arm", r.root);
        r.zone = &object("zone", {0.f, 0.f, 0.f}, r.arm);
        r.box = &r.zone->addComponent<BoxCollider>();
        r.box->isTrigger = true;
        r.ball = &object("ball", {4.f, 0.f, 0.f});
        r.sphere = &r.ball->addComponent<SphereCollider>();
        r.sphere->radius = 0.5f;
        for (int i = 0; i < 80; ++i) {
            SceneObject& o = tw.world().createObject("filler");
            o.setPosition({-40.f + 0.5f * static_cast<float>(i), 0.f, 20.f});
            o.addComponent<BoxCollider>().size = glm::vec3(0.3f);
        }
        stepPhysics(5);
        trace.clear();
        return r;
    }
    /// The enter and exit moments since the last call, sorted (which side hears first depends
    /// on the handles).
    Trace changes() {
        Trace t;
        for (const std::string& s : trace)
            if (s.find(".stay(") == std::string::npos) t.push_back(s);
        trace.clear();
        std::sort(t.begin(), t.end());
        return t;
    }

    Trace trace;
    test::TestWorld tw;
    PhysicsSystem physics{tw.world()};
};

const Trace kZoneMeets{"ball.enter(zone)", "zone.enter(ball)"};
const Trace kZoneParts{"ball.exit(zone)", "zone.exit(ball)"};

struct ZoneChange {
    const char* name;
    void (*change)(World&, ZoneRig&);
    Trace expected;
};

TEST_F(ChangeTrackingTest, EachKindOfChangeToARestingColliderIsSeenAtTheNextStep) {
    const ZoneChange cases[] = {
        {"the grandparent moves", [](World&, ZoneRig& r) { r.root->setPosition({4.f, 0.f, 0.f}); }, kZoneMeets},
        {"the parent moves", [](World&, ZoneRig& r) { r.arm->setLocalPosition({4.f, 0.f, 0.f}); }, kZoneMeets},
        {"the parent turns the zone round to the ball",
         [](World&, ZoneRig& r) {
             r.zone->setLocalPosition({0.f, 0.f, 4.f});
             r.arm->setLocalEulerAngles({0.f, 90.f, 0.f});  // local +Z turns to world +X
         },
         kZoneMeets},
        {"the grandparent grows the zone", [](World&, ZoneRig& r) { r.root->setLocalScale(glm::vec3(8.f)); },
         kZoneMeets},
        {"the parent moves twice, read in between",
         [](World&, ZoneRig& r) {
             r.arm->setLocalPosition({2.f, 0.f, 0.f});
             (void)r.zone->localToWorld();  // the kept transform is brought up to date here
             r.arm->setLocalPosition({4.f, 0.f, 0.f});
         },
         kZoneMeets},
        {"the parent moves away and back", [](World&, ZoneRig& r) {
             r.arm->setLocalPosition({9.f, 0.f, 0.f});
             (void)r.zone->localToWorld();
             r.arm->setLocalPosition({0.f, 0.f, 0.f});
         },
         {}},
        {"moved under another parent that stands at the ball",
         [](World& w, ZoneRig& r) {
             SceneObject& holder = w.createObject("holder");
             holder.setPosition({4.f, 0.f, 0.f});
             r.zone->setParent(&holder, false);
         },
         kZoneMeets},
        {"moved under another parent, keeping its place",
         [](World& w, ZoneRig& r) {
             SceneObject& holder = w.createObject("holder");
             holder.setPosition({4.f, 0.f, 0.f});
             r.zone->setParent(&holder, true);
         },
         {}},
        {"made a root where its parent had put it",
         [](World&, ZoneRig& r) {
             r.arm->setLocalPosition({4.f, 0.f, 0.f});
             r.zone->setParent(nullptr, true);
         },
         kZoneMeets},
        {"the box grows", [](World&, ZoneRig& r) { r.box->size = glm::vec3(8.f); }, kZoneMeets},
        {"the box's centre goes to the ball", [](World&, ZoneRig& r) { r.box->center = {4.f, 0.f, 0.f}; },
         kZoneMeets},
        {"the ball grows", [](World&, ZoneRig& r) { r.sphere->radius = 4.f; }, kZoneMeets},
        {"the ball's object grows", [](World&, ZoneRig& r) { r.ball->setLocalScale(glm::vec3(8.f)); }, kZoneMeets},
        {"the same values written again", [](World&, ZoneRig& r) {
             r.box->size = glm::vec3(1.f);
             r.arm->setLocalPosition({0.f, 0.f, 0.f});
         },
         {}},
    };
    for (const ZoneChange& c : cases) {
        SCOPED_TRACE(c.name);
        ZoneRig r = rig();
        c.change(tw.world(), r);
        stepPhysics();
        EXPECT_EQ(changes(), c.expected);
        stepPhysics(3);
        EXPECT_TRUE(changes().empty()) << "nothing more happens once it rests again";
        for (SceneObject* o : tw.world().roots()) tw.world().destroy(*o);
        stepPhysics();
        trace.clear();
        EXPECT_EQ(physics.colliderCount(), 0u);
    }
}

// Changes that end a contact: the zone starts inside the ball's reach.
TEST_F(ChangeTrackingTest, ChangesThatEndAContactAreSeenAtTheNextStep) {
    const ZoneChange cases[] = {
        {"the grandparent moves away", [](World&, ZoneRig& r) { r.root->setPosition({-9.f, 0.f, 0.f}); },
         kZoneParts},
        {"the box shrinks", [](World&, ZoneRig& r) { r.box->size = glm::vec3(0.5f); }, kZoneParts},
        {"the box stops being a trigger", [](World&, ZoneRig& r) { r.box->isTrigger = false; }, kZoneParts},
        {"the box changes kind to one the ball does not meet",
         [](World&, ZoneRig& r) {
             r.box->layer = 3;
             r.sphere->meets = ~Collider::bit(3);
         },
         kZoneParts},
        // An inactive object hears nothing itself.
        {"the parent is switched off", [](World&, ZoneRig& r) { r.arm->setActive(false); },
         {"ball.exit(zone)"}},
    };
    for (const ZoneChange& c : cases) {
        SCOPED_TRACE(c.name);
        ZoneRig r = rig();
        r.box->size = glm::vec3(8.f);
        stepPhysics();
        ASSERT_EQ(changes(), kZoneMeets);
        stepPhysics(3);  // the zone rests again
        c.change(tw.world(), r);
        stepPhysics();
        Trace got = changes();
        EXPECT_EQ(got, c.expected);
        for (SceneObject* o : tw.world().roots()) tw.world().destroy(*o);
        stepPhysics();
        trace.clear();
    }
}

TEST_F(ChangeTrackingTest, MovedWhileSwitchedOffItIsMetWhereItIsWhenSwitchedOnAgain) {
    ZoneRig r = rig();
    r.arm->setActive(false);
    stepPhysics();
    r.root->setPosition({4.f, 0.f, 0.f});  // heard by nobody: the zone is registered nowhere
    stepPhysics(2);
    EXPECT_TRUE(changes().empty());
    r.arm->setActive(true);
    stepPhysics();
    EXPECT_EQ(changes(), kZoneMeets);
    // The watch goes on after coming back: the next move is seen too.
    r.root->setPosition({-9.f, 0.f, 0.f});
    stepPhysics();
    EXPECT_EQ(changes(), kZoneParts);
}

TEST_F(ChangeTrackingTest, ADisabledColliderSwitchedOnAfterItsObjectMovedMeetsFromThere) {
    ZoneRig r = rig();
    r.box->setEnabled(false);
    stepPhysics();
    r.arm->setLocalPosition({4.f, 0.f, 0.f});
    stepPhysics();
    EXPECT_TRUE(changes().empty());
    r.box->setEnabled(true);
    stepPhysics();
    EXPECT_EQ(changes(), kZoneMeets);
}

/// Moves `target` in its every-frame moment, after the frame's physics step, and has it destroyed
/// at the end of the same frame.
class MoveThenDestroy : public Component {
  public:
    SceneObject* mover = nullptr;
    SceneObject* doomed = nullptr;

  protected:
    void onUpdate() override {
        if (!mover) return;
        mover->setPosition({1.f, 0.f, 0.f});
        world().destroy(*doomed);
        mover = nullptr;
    }
};

TEST_F(ChangeTrackingTest, AnObjectMovedAndDestroyedBeforeTheNextStepLeavesNothingBehind) {
    for (const bool inFrame : {false, true}) {
        SCOPED_TRACE(inFrame ? "moved and destroyed after the frame's step" : "moved and destroyed between frames");
        ZoneRig r = rig();
        r.box->size = glm::vec3(8.f);
        stepPhysics(3);
        ASSERT_EQ(changes(), kZoneMeets);
        // Another trigger that moves in the same frame must still be seen.
        SceneObject& other = object("other", {-9.f, 0.f, 0.f});
        auto& otherBody = other.addComponent<SphereCollider>();
        otherBody.radius = 0.5f;
        otherBody.isTrigger = true;
        stepPhysics();
        trace.clear();
        if (inFrame) {
            auto& doer = r.root->addComponent<MoveThenDestroy>();
            doer.mover = r.root;
            doer.doomed = r.arm;
            stepPhysics();  // the step runs first, then the move, then the destruction
        } else {
            r.root->setPosition({1.f, 0.f, 0.f});  // the zone is on the list of changed objects...
            tw.world().destroyImmediate(*r.arm);   // ...and goes before the next step
        }
        EXPECT_EQ(changes(), (Trace{"ball.exit(zone)"}));  // a dying object hears nothing itself
        other.setPosition({4.f, 0.f, 0.f});
        stepPhysics();
        EXPECT_EQ(changes(), (Trace{"ball.enter(other)", "other.enter(ball)"}));
        EXPECT_EQ(physics.colliderCount(), 82u);  // the ball, the other and the filler row
        for (SceneObject* o : tw.world().roots()) tw.world().destroy(*o);
        stepPhysics();
        trace.clear();
    }
}

TEST_F(ChangeTrackingTest, TwoCollidersOnOneObjectAreBothMovedAndOneLeavingKeepsTheOtherWatched) {
    ZoneRig r = rig();
    auto& second = r.zone->addComponent<SphereCollider>();
    second.isTrigger = true;
    second.radius = 0.2f;
    stepPhysics(3);
    r.arm->setLocalPosition({4.f, 0.f, 0.f});
    stepPhysics();
    EXPECT_EQ(changes(), (Trace{"ball.enter(zone)", "ball.enter(zone)", "zone.enter(ball)", "zone.enter(ball)"}));
    r.zone->removeComponent(*r.box);
    stepPhysics();
    EXPECT_EQ(changes(), kZoneParts);  // the box's contact ends; the sphere's goes on
    r.root->setPosition({-9.f, 0.f, 0.f});
    stepPhysics();
    EXPECT_EQ(changes(), kZoneParts);
}

TEST_F(ChangeTrackingTest, AWatchHearsEachChangedObjectOnceAndForgetsTheUnwatched) {
    SceneObject& root = tw.world().createObject("root");
    SceneObject& child = tw.world().createObject("child", &root);
    SceneObject& loose = tw.world().createObject("loose");
    TransformWatch watch;
    watch.watch(child);
    watch.watch(loose);
    (void)child.localToWorld();
    root.setPosition({1.f, 0.f, 0.f});
    root.setPosition({2.f, 0.f, 0.f});
    child.setLocalPosition({0.f, 1.f, 0.f});
    loose.setPosition({3.f, 0.f, 0.f});
    EXPECT_EQ(watch.changed(), (std::vector<SceneObject*>{&child, &loose}));
    watch.unwatch(loose);
    EXPECT_EQ(watch.changed(), (std::vector<SceneObject*>{&child}));
    watch.clear();
    (void)child.localToWorld();
    root.setPosition({5.f, 0.f, 0.f});
    loose.setPosition({4.f, 0.f, 0.f});
    EXPECT_EQ(watch.changed(), (std::vector<SceneObject*>{&child}));
    watch.unwatch(child);
}

// Many steps of moves at every level of small hierarchies, new parents, objects switched off and
// on, destroyed and made, sizes changed: the contacts always are those a test of every pair finds.
TEST_F(ChangeTrackingTest, ContactsStayExactThroughRandomHierarchyChanges) {
    Random rng(23);
    std::vector<SceneObject*> objects;  // roots and children alike
    const auto make = [&](SceneObject* parent) {
        SceneObject& o = tw.world().createObject("o", parent);
        o.setLocalPosition({rng.range(-6.f, 6.f), 0.f, rng.range(-6.f, 6.f)});
        if (rng.range(0.f, 1.f) < 0.7f) {
            if (rng.range(0.f, 1.f) < 0.5f) {
                auto& b = o.addComponent<BoxCollider>();
                b.size = {rng.range(0.3f, 2.f), 1.f, rng.range(0.3f, 2.f)};
                b.isTrigger = rng.range(0.f, 1.f) < 0.5f;
            } else {
                auto& c = o.addComponent<CapsuleCollider>();
                c.radius = rng.range(0.2f, 1.f);
                c.isTrigger = rng.range(0.f, 1.f) < 0.5f;
            }
        }
        objects.push_back(&o);
    };
    for (int i = 0; i < 60; ++i) make(i < 20 || objects.empty() ? nullptr : objects[pickObject(rng, objects.size())]);
    const auto pick = [&]() -> SceneObject& { return *objects[pickObject(rng, objects.size())]; };
    size_t met = 0;
    for (int step = 0; step < 150; ++step) {
        const int changes = rng.range(0, 6);
        for (int n = 0; n < changes; ++n) {
            SceneObject& o = pick();
            const float roll = rng.range(0.f, 1.f);
            if (roll < 0.35f) {
                o.setLocalPosition(o.localPosition() + glm::vec3(rng.range(-2.f, 2.f), 0.f, rng.range(-2.f, 2.f)));
                if (rng.range(0.f, 1.f) < 0.5f) (void)objects[pickObject(rng, objects.size())]->position();
            } else if (roll < 0.45f) {
                o.setLocalEulerAngles({0.f, rng.range(0.f, 360.f), 0.f});
            } else if (roll < 0.5f) {
                o.setLocalScale(glm::vec3(rng.range(0.5f, 2.f)));
            } else if (roll < 0.6f) {
                SceneObject& p = pick();
                o.setParent(&p == &o || p.isDescendantOf(o) ? nullptr : &p, rng.range(0.f, 1.f) < 0.5f);
            } else if (roll < 0.7f) {
                o.setActive(!o.activeSelf());
            } else if (roll < 0.78f) {
                if (auto* b = o.getComponent<BoxCollider>()) b->size = {rng.range(0.3f, 3.f), 1.f, rng.range(0.3f, 3.f)};
                if (auto* c = o.getComponent<CapsuleCollider>()) c->radius = rng.range(0.1f, 1.5f);
            } else if (roll < 0.82f) {
                if (auto* c = o.getComponent<Collider>()) c->setEnabled(!c->enabled());
            } else if (roll < 0.86f && objects.size() > 20) {
                tw.world().destroyImmediate(o);  // its subtree goes too
                objects.erase(std::remove_if(objects.begin(), objects.end(),
                                             [](SceneObject* x) { return x->isDestroyed(); }),
                              objects.end());
            } else if (roll < 0.9f) {
                make(rng.range(0.f, 1.f) < 0.5f ? nullptr : &pick());
            }
        }
        stepPhysics();
        std::vector<Collider*> live;
        for (SceneObject* o : objects)
            if (auto* c = o->getComponent<Collider>(); c && c->isActiveAndEnabled()) live.push_back(c);
        size_t expected = 0;
        for (size_t i = 0; i < live.size(); ++i)
            for (size_t j = i + 1; j < live.size(); ++j) {
                const bool wanted = (live[i]->isTrigger || live[j]->isTrigger) &&
                                    shapesOverlap(live[i]->worldShape(), live[j]->worldShape());
                ASSERT_EQ(physics.inContact(*live[i], *live[j]), wanted) << "step " << step << ": " << i << " " << j;
                expected += wanted;
            }
        ASSERT_EQ(physics.contactCount(), expected) << "step " << step;
        ASSERT_EQ(physics.colliderCount(), live.size()) << "step " << step;
        met += expected;
    }
    EXPECT_GT(met, 300u) << "the mix makes plenty of contacts";
}

}  // namespace
}  // namespace sp
