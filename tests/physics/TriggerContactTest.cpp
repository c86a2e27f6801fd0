/*
 * Exercises how overlaps between colliders become enter, stay and exit calls. The fixture owns a
 * world and a physics system, and its helpers build objects whose recorders write the calls they
 * receive, such as "zone.enter(ball)", to one shared trace that take() reads and empties. A
 * typical test places objects, runs steps and compares the trace exactly, so the order of the
 * calls matters as well as their number. ContactAction lets a handler change the scene in the
 * middle of delivery. The last two tests judge the contact set itself against a test of each pair
 * of colliders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereCollider.h"
#include "physics/PhysicsTestSupport.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

using Trace = std::vector<std::string>;

/// Runs a callback from one trigger moment of its object (once unless `repeat`).
class ContactAction : public Component {
  public:
    std::string moment = "enter";
    std::function<void(Collider&)> action;
    bool repeat = false;

  protected:
    void onTriggerEnter(Collider& other) override { run("enter", other); }
    void onTriggerStay(Collider& other) override { run("stay", other); }

  private:
    // Filters by moment, so one component serves either the enter or the stay call. An object
    // without an action set ignores both.
    void run(const char* m, Collider& other) {
        if (moment != m || !action) return;
        // The callback runs from a local copy. It may destroy this component or, without repeat,
        // has just been cleared from the member; the copy keeps the callable and its captures
        // alive until it returns.
        auto fn = action;
        // Cleared before the call, not after it, so a callback that leads back here does not run a
        // second time.
        if (!repeat) action = nullptr;
        fn(other);
    }
};

class TriggerContactTest : public ::testing::Test {
  protected:
    /// One frame of 0.02 s: exactly one physics step.
    void stepPhysics(int n = 1) {
        for (int i = 0; i < n; ++i) tw.world().step(0.02f);
    }
    // The recorder goes on before the test adds colliders or a ContactAction. Objects that should
    // stay out of the trace are created through the world directly instead.
    SceneObject& object(const std::string& name, glm::vec3 position) {
        SceneObject& o = tw.world().createObject(name);
        o.setPosition(position);
        o.addComponent<test::ContactRecorder>().out = &trace;
        return o;
    }
    BoxCollider& box(SceneObject& o, bool trigger, glm::vec3 size = glm::vec3(1.f)) {
        auto& b = o.addComponent<BoxCollider>();
        b.isTrigger = trigger;
        b.size = size;
        return b;
    }
    SphereCollider& sphere(SceneObject& o, bool trigger, float radius = 0.5f) {
        auto& s = o.addComponent<SphereCollider>();
        s.isTrigger = trigger;
        s.radius = radius;
        return s;
    }
    // Swapping hands over what was recorded and leaves the trace empty, so each check sees just
    // the calls made since the previous take().
    Trace take() {
        Trace t;
        t.swap(trace);
        return t;
    }

    // The order of these members matters. Recorders hold a pointer to the trace, so it is declared
    // first and destroyed last; the physics system is built on the world, so it comes after the
    // world and goes before it.
    Trace trace;
    test::TestWorld tw;
    PhysicsSystem physics{tw.world()};
};

TEST_F(TriggerContactTest, EnteredOnceStayedEveryStepLeftOnceToBothObjects) {
    SceneObject& zone = object("zone", {0, 0, 0});
    box(zone, true, glm::vec3(2.f));
    SceneObject& ball = object("ball", {5, 0, 0});
    sphere(ball, false);
    // The zone reaches x = 1 and the ball begins at 4.5, so this step has nothing to report.
    stepPhysics();
    EXPECT_TRUE(take().empty());

    ball.setPosition({0.5f, 0, 0});
    stepPhysics();
    // The step in which a contact begins reports a stay as well, after both sides have had their
    // enter.
    EXPECT_EQ(take(), (Trace{"zone.enter(ball)", "ball.enter(zone)", "zone.stay(ball)", "ball.stay(zone)"}));
    stepPhysics(2);
    // Two steps give two complete rounds of stay, zone first in each, and no further enter.
    EXPECT_EQ(take(), (Trace{"zone.stay(ball)", "ball.stay(zone)", "zone.stay(ball)", "ball.stay(zone)"}));

    ball.setPosition({5, 0, 0});
    stepPhysics();
    // The step that finds the shapes apart sends exit without a last stay.
    EXPECT_EQ(take(), (Trace{"zone.exit(ball)", "ball.exit(zone)"}));
    stepPhysics();
    EXPECT_TRUE(take().empty());
}

TEST_F(TriggerContactTest, TheStepRunsNoHandlerAndItsMomentsAreDeliveredOnceAfterIt) {
    SceneObject& zone = object("zone", {0, 0, 0});
    box(zone, true, glm::vec3(2.f));
    SceneObject& ball = object("ball", {0.5f, 0, 0});
    sphere(ball, false);
    tw.world().step(0.f);  // switches the colliders on, runs no step
    struct Case {
        const char* name;
        glm::vec3 ballAt;
        size_t contacts;
        Trace delivered;
    };
    // The cases build on each other: each starts from the contact that the previous one left
    // behind, so their order cannot be changed.
    const Case cases[] = {
        {"began", {0.5f, 0, 0}, 1, {"zone.enter(ball)", "ball.enter(zone)", "zone.stay(ball)", "ball.stay(zone)"}},
        {"went on", {0.4f, 0, 0}, 1, {"zone.stay(ball)", "ball.stay(zone)"}},
        {"ended", {5, 0, 0}, 0, {"zone.exit(ball)", "ball.exit(zone)"}},
    };
    for (const Case& c : cases) {
        ball.setPosition(c.ballAt);
        // Called directly instead of through the world's frame, so that the trace can be looked at
        // between finding the contacts and delivering them.
        physics.fixedStep(tw.world(), 0.02f);
        EXPECT_TRUE(take().empty()) << c.name << ": the step itself calls nobody";
        // The contact set is already up to date here, before a handler has heard of the change.
        EXPECT_EQ(physics.contactCount(), c.contacts) << c.name;
        physics.deliverEvents(tw.world());
        EXPECT_EQ(take(), c.delivered) << c.name;
        // A second delivery without a step in between must find nothing left to send.
        physics.deliverEvents(tw.world());
        EXPECT_TRUE(take().empty()) << c.name << ": delivered once";
    }
}

TEST_F(TriggerContactTest, WhichPairsReport) {
    struct Case {
        const char* name;
        bool triggerA, triggerB;
        bool reports;
    };
    const Case cases[] = {
        {"trigger vs solid", true, false, true},
        {"solid vs trigger", false, true, true},
        {"trigger vs trigger", true, true, true},
        {"solid vs solid", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box reaches x = 0.5 and the sphere starts at x = 0, so the shapes overlap in each
        // case and just the trigger flags decide the result.
        SceneObject& a = object("a", {0, 0, 0});
        box(a, c.triggerA);
        SceneObject& b = object("b", {0.5f, 0, 0});
        sphere(b, c.triggerB);
        stepPhysics();
        EXPECT_EQ(!take().empty(), c.reports);
        // Both objects go before the next round, since leftovers at the same place would add
        // contacts of their own. The last take() drops the exit calls this may cause.
        tw.world().destroyImmediate(a);
        tw.world().destroyImmediate(b);
        take();
    }
}

TEST_F(TriggerContactTest, TouchingIsNotOverlappingAndOneObjectNeverMeetsItself) {
    SceneObject& a = object("a", {0, 0, 0});
    box(a, true);
    // A trigger and a solid at the same place would report if they sat on two objects. The sphere
    // also ends at x = 0.5, so it does no more than touch the other box.
    sphere(a, false);  // same object: no contact
    SceneObject& b = object("b", {1.f, 0, 0});
    box(b, false);  // faces touch exactly at x = 0.5
    stepPhysics();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(physics.contactCount(), 0u);
}

TEST_F(TriggerContactTest, SwitchedOffMidOverlapLeavesOnceAndReentersWhenSwitchedOn) {
    SceneObject& zone = object("zone", {0, 0, 0});
    BoxCollider& trigger = box(zone, true, glm::vec3(2.f));
    SceneObject& ball = object("ball", {0, 0, 0});
    sphere(ball, false);
    stepPhysics();
    // Drops the enter and stay calls of the set-up step, so the next check sees just what
    // switching off causes.
    take();

    trigger.setEnabled(false);  // left at once, to both objects
    EXPECT_EQ(take(), (Trace{"zone.exit(ball)", "ball.exit(zone)"}));
    stepPhysics(2);
    // The exit was already sent when the collider was switched off, so later steps must not repeat
    // it.
    EXPECT_TRUE(take().empty());

    trigger.setEnabled(true);
    stepPhysics();
    // Switching on starts a new contact with a full enter, although neither object has moved. It
    // takes a step to find it, unlike the exit, which came without one.
    EXPECT_EQ(take(), (Trace{"zone.enter(ball)", "ball.enter(zone)", "zone.stay(ball)", "ball.stay(zone)"}));
}

TEST_F(TriggerContactTest, DeactivatedMidOverlapTheOtherLeavesAndTheInactiveOneHearsNothing) {
    SceneObject& zone = object("zone", {0, 0, 0});
    box(zone, true, glm::vec3(2.f));
    SceneObject& ball = object("ball", {0, 0, 0});
    sphere(ball, false);
    stepPhysics();
    take();

    ball.setActive(false);
    // The exit arrives during setActive itself, before a step runs. The ball's own recorder is
    // inactive by then and gets no call.
    EXPECT_EQ(take(), (Trace{"zone.exit(ball)"}));
    stepPhysics();
    EXPECT_TRUE(take().empty());
    ball.setActive(true);
    stepPhysics();
    EXPECT_EQ(take(), (Trace{"zone.enter(ball)", "ball.enter(zone)", "zone.stay(ball)", "ball.stay(zone)"}));
}

TEST_F(TriggerContactTest, DestroyedMidOverlapTheOtherLeavesOnce) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "immediate" : "end of frame");
        SceneObject& zone = object("zone", {0, 0, 0});
        box(zone, true, glm::vec3(2.f));
        SceneObject& ball = object("ball", {0, 0, 0});
        sphere(ball, false);
        stepPhysics();
        take();
        if (immediate)
            tw.world().destroyImmediate(ball);
        else
            tw.world().destroy(ball);
        stepPhysics(2);  // a deferred destruction happens at the end of the first frame
        const Trace t = take();
        // Counted instead of compared as a whole: with the deferred destruction the ball is still
        // there for the first of the two steps, so that round may hold stay calls which the
        // immediate one lacks.
        EXPECT_EQ(std::count(t.begin(), t.end(), "zone.exit(ball)"), 1);
        EXPECT_EQ(std::count(t.begin(), t.end(), "ball.exit(zone)"), 0);  // a dying object hears nothing
        EXPECT_EQ(physics.contactCount(), 0u);
        // The zone is built anew for the second round, and the old one would otherwise meet the
        // new ball too.
        tw.world().destroyImmediate(zone);
        take();
    }
}

TEST_F(TriggerContactTest, ParentDeactivationEndsTheContactsOfChildColliders) {
    SceneObject& zone = object("zone", {0, 0, 0});
    box(zone, true, glm::vec3(2.f));
    // Made without a recorder, so the parent adds nothing to the trace.
    SceneObject& pile = tw.world().createObject("pile");
    SceneObject& bill = object("bill", {0, 0, 0});
    bill.setParent(&pile);
    box(bill, false, glm::vec3(0.2f));
    stepPhysics();
    take();
    pile.setActive(false);
    // Only the parent was switched off, yet the child's contact ends at once, and the child,
    // inactive through its parent, hears nothing.
    EXPECT_EQ(take(), (Trace{"zone.exit(bill)"}));
}

TEST_F(TriggerContactTest, HandlerDestroyingTheOtherObjectMidDispatchIsSafe) {
    SceneObject& zone = object("zone", {0, 0, 0});
    box(zone, true, glm::vec3(4.f));
    auto& act = zone.addComponent<ContactAction>();
    act.action = [this](Collider& other) { tw.world().destroyImmediate(other.object()); };
    // Without repeat the action would clear itself after "a", and "b" would survive.
    act.repeat = true;
    SceneObject& a = object("a", {0, 0, 0});
    sphere(a, false);
    SceneObject& b = object("b", {0.5f, 0, 0});
    sphere(b, false);
    stepPhysics();
    // The first enter destroys "a" at once: its contact is left, and it hears nothing more.
    // The second enter (with "b") destroys "b" likewise.
    const Trace t = take();
    // A search limited to position 0 tests for a prefix, so this counts the calls that "a" itself
    // received and not those that merely name it.
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](auto& s) { return s.rfind("a.", 0) == 0; }), 0);
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](auto& s) { return s.rfind("b.", 0) == 0; }), 0);
    EXPECT_EQ(std::count(t.begin(), t.end(), "zone.enter(a)"), 1);
    EXPECT_EQ(std::count(t.begin(), t.end(), "zone.exit(a)"), 1);
    // The contact was gone before the stay calls came round, so none may be sent for it.
    EXPECT_EQ(std::count(t.begin(), t.end(), "zone.stay(a)"), 0);
    EXPECT_EQ(physics.contactCount(), 0u);
    stepPhysics();
    EXPECT_TRUE(take().empty());
}

TEST_F(TriggerContactTest, HandlerSwitchingItsOwnColliderOffStopsTheRestOfTheStep) {
    SceneObject& zone = object("zone", {0, 0, 0});
    BoxCollider& trigger = box(zone, true, glm::vec3(2.f));
    auto& act = zone.addComponent<ContactAction>();
    // The trigger is captured by reference, and the action runs once, on the first enter.
    act.action = [&trigger](Collider&) { trigger.setEnabled(false); };
    SceneObject& ball = object("ball", {0, 0, 0});
    sphere(ball, false);
    stepPhysics();
    // "ball" never heard the contact begin, so it does not hear it end either.
    EXPECT_EQ(take(), (Trace{"zone.enter(ball)", "zone.exit(ball)"}));
}

TEST_F(TriggerContactTest, CharacterCapsuleWalksIntoTriggers) {
    SceneObject& bill = object("bill", {2, 0.5f, 0});
    box(bill, true, glm::vec3(0.5f));
    SceneObject& player = object("player", {0, 1, 0});
    auto& capsule = player.addComponent<CharacterCapsule>();
    capsule.radius = 0.4f;
    capsule.height = 2.f;
    stepPhysics();
    // The capsule reaches x = 0.4 and the box begins at 1.75.
    EXPECT_TRUE(take().empty());
    capsule.move({2, 0, 0});
    stepPhysics();
    EXPECT_EQ(take(),
              (Trace{"bill.enter(player)", "player.enter(bill)", "bill.stay(player)", "player.stay(bill)"}));
}

TEST_F(TriggerContactTest, TimeScaleZeroRunsNoStep) {
    SceneObject& zone = object("zone", {0, 0, 0});
    box(zone, true);
    SceneObject& ball = object("ball", {0, 0, 0});
    sphere(ball, false);
    tw.world().setTimeScale(0.f);
    // The shapes overlap from the start, so the empty trace shows that the frames ran no step, not
    // that there was nothing to find.
    stepPhysics(5);
    EXPECT_TRUE(take().empty());
    tw.world().setTimeScale(1.f);
    stepPhysics();
    EXPECT_FALSE(take().empty());
}

TEST_F(TriggerContactTest, TemplateCopiesRegisterTheirOwnColliders) {
    SceneObject& zone = object("zone", {0, 0, 0});
    box(zone, true, glm::vec3(4.f));
    SceneObject& tmpl = tw.world().createTemplate("coin");
    tmpl.addComponent<test::ContactRecorder>().out = &trace;
    sphere(tmpl, false, 0.2f);
    tw.world().instantiate(tmpl, glm::vec3(-1, 0, 0), glm::quat(1, 0, 0, 0));
    tw.world().instantiate(tmpl, glm::vec3(1, 0, 0), glm::quat(1, 0, 0, 0));
    stepPhysics();
    // The zone and the two copies make three; the template's own sphere must not be among them.
    EXPECT_EQ(physics.colliderCount(), 3u);
    const Trace t = take();
    // The copies lie at x = -1 and 1 with radius 0.2, well inside the zone's half width of 2, and
    // each brings its own enter.
    EXPECT_EQ(std::count(t.begin(), t.end(), "zone.enter(coin)"), 2);
}

// The grid must find exactly the pairs a test of every pair finds, across cell borders, with
// colliders larger than a cell and with a few oversized ones.
TEST_F(TriggerContactTest, GridFindsTheSamePairsAsTestingEveryPair) {
    // A fixed seed repeats the same draws on each run, so a failing pair of indices can be looked
    // at again.
    Random rng(7);
    std::vector<Collider*> all;
    for (int i = 0; i < 400; ++i) {
        SceneObject& o = tw.world().createObject("o" + std::to_string(i));
        o.setPosition({rng.range(-30.f, 30.f), rng.range(-1.f, 1.f), rng.range(-30.f, 30.f)});
        o.setEulerAngles({0.f, rng.range(0.f, 360.f), 0.f});
        // Takes the four collider kinds in turn, 100 objects of each. The character capsules leave
        // the drawn trigger flag unused and keep their default.
        const int kind = i % 4;
        const bool trigger = rng.range(0.f, 1.f) < 0.5f;
        if (kind == 0) {
            auto& b = box(o, trigger, {rng.range(0.2f, 6.f), 1.f, rng.range(0.2f, 6.f)});
            all.push_back(&b);
        } else if (kind == 1) {
            all.push_back(&sphere(o, trigger, rng.range(0.1f, 2.f)));
        } else if (kind == 2) {
            auto& c = o.addComponent<CapsuleCollider>();
            c.isTrigger = trigger;
            c.radius = rng.range(0.1f, 1.f);
            c.height = rng.range(0.5f, 3.f);
            all.push_back(&c);
        } else {
            auto& c = o.addComponent<CharacterCapsule>();
            c.radius = 0.4f;
            c.height = 1.8f;
            all.push_back(&c);
        }
    }
    for (int i = 0; i < 3; ++i) {  // floors far larger than a cell
        SceneObject& o = tw.world().createObject("floor" + std::to_string(i));
        // The floors stand at x = -10, 0 and 10 and overlap one another. The middle one is a
        // trigger, so it meets the other two as well as what lies on it.
        o.setPosition({i * 10.f - 10.f, -1.f, 0.f});
        all.push_back(&box(o, i == 1, {60.f, 1.2f, 60.f}));
    }
    stepPhysics();
    size_t expected = 0;
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            // The reference answer: at least one trigger and overlapping shapes. Nothing moves
            // after the step, so the shapes read here are the ones the step saw.
            const bool wanted = (all[i]->isTrigger || all[j]->isTrigger) &&
                                shapesOverlap(all[i]->worldShape(), all[j]->worldShape());
            EXPECT_EQ(physics.inContact(*all[i], *all[j]), wanted) << i << " " << j;
            expected += wanted;
        }
    // The pair loop covers just the colliders in the list; the total also shows that no contact is
    // counted twice or left over.
    EXPECT_EQ(physics.contactCount(), expected);
    // Guards the test itself: with hardly any overlaps, a grid that finds nothing would nearly
    // pass.
    EXPECT_GT(expected, 50u);
}

}  // namespace
}  // namespace sp

namespace sp {
namespace {

// Over many steps some colliders move, stop, start again or are switched off and on: the
// contacts must always be those a test of every pair finds.
TEST_F(TriggerContactTest, ContactsStayExactWhileCollidersMoveRestAndSwitch) {
    Random rng(11);
    std::vector<Collider*> all;
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 300; ++i) {
        SceneObject& o = tw.world().createObject("o" + std::to_string(i));
        o.setPosition({rng.range(-20.f, 20.f), 0.f, rng.range(-20.f, 20.f)});
        Collider* c = nullptr;
        if (i % 3 == 0)
            c = &box(o, rng.range(0.f, 1.f) < 0.5f, {rng.range(0.3f, 3.f), 1.f, rng.range(0.3f, 3.f)});
        else
            c = &sphere(o, rng.range(0.f, 1.f) < 0.5f, rng.range(0.2f, 1.5f));
        all.push_back(c);
        objects.push_back(&o);
    }
    for (int step = 0; step < 60; ++step) {
        for (size_t i = 0; i < objects.size(); ++i) {
            // One draw decides for each object and step: below 0.05 it moves by up to 1 on x and
            // z, from there to 0.06 its collider is switched, and otherwise it rests. Most objects
            // therefore rest in a typical step, and contacts between resting colliders have to
            // survive without being lost or counted again.
            const float roll = rng.range(0.f, 1.f);
            if (roll < 0.05f)
                objects[i]->setPosition(objects[i]->position() +
                                        glm::vec3(rng.range(-1.f, 1.f), 0.f, rng.range(-1.f, 1.f)));
            else if (roll < 0.06f)
                all[i]->setEnabled(!all[i]->enabled());
        }
        stepPhysics();
        take();
        size_t expected = 0;
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j) {
                // A collider that is switched off must have no contacts, even if its shape still
                // overlaps another.
                const bool wanted = all[i]->isActiveAndEnabled() && all[j]->isActiveAndEnabled() &&
                                    (all[i]->isTrigger || all[j]->isTrigger) &&
                                    shapesOverlap(all[i]->worldShape(), all[j]->worldShape());
                // Stops at the first wrong pair, since a contact set that has gone wrong could
                // fail again in each later step.
                ASSERT_EQ(physics.inContact(*all[i], *all[j]), wanted)
                    << "step " << step << ": " << i << " " << j;
                expected += wanted;
            }
        ASSERT_EQ(physics.contactCount(), expected) << "step " << step;
    }
}

}  // namespace
}  // namespace sp
