/*
 * Drives a small world frame by frame and checks when components get their lifecycle calls,
 * delayed calls and routine resumes. Tests build a scene inside tw.load, move on with tw.step for
 * whole frames or tw.advance for a stretch of time, and compare the result with expected lines or
 * counters. Tracer components write their moments through the shared g_trace pointer, which the
 * fixture aims at its own vector before the test body runs. Helper components defined further down
 * cover routines and destruction during a reload.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

// Tracers reach the running test's vector through this pointer. It must be set before a Tracer
// writes, since it is used unchecked.
std::vector<std::string>* g_trace = nullptr;

// Moments that happen once or seldom go into the trace as text; updates and late updates are only
// counted, which keeps exact trace comparisons short.
class Tracer : public Component {
public:
    std::string label;
    Ref<SceneObject> buddy;
    Ref<Tracer> buddyTracer;
    int updates = 0;
    int lates = 0;

    void visitRefs(RefVisitor& v) override {
        v(buddy);
        v(buddyTracer);
    }
    // Delayed calls name their method by string, and this table turns the name into a member
    // function; a name missing here, such as Nope, ends as a logged error.
    static const MethodTable<Tracer>& methods() {
        static const MethodTable<Tracer> t{{"Ping", &Tracer::Ping}, {"Pong", &Tracer::Pong}};
        return t;
    }
    void Ping() { g_trace->push_back(label + ".Ping@" + std::to_string(world().time().frameCount)); }
    void Pong() { g_trace->push_back(label + ".Pong"); }

protected:
    void onCreated() override { g_trace->push_back(label + ".created"); }
    void onEnabled() override { g_trace->push_back(label + ".enabled"); }
    void onDisabled() override { g_trace->push_back(label + ".disabled"); }
    void onStart() override { g_trace->push_back(label + ".start"); }
    void onUpdate() override { ++updates; }
    void onLateUpdate() override { ++lates; }
    void onDestroyed() override { g_trace->push_back(label + ".destroyed"); }
};

class Quiet : public Component {};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_trace = &trace; }

    // The label is set only after addComponent returns. Inside a load that is early enough,
    // because the created calls come after the setup function has finished.
    Tracer& addTracer(SceneObject& o, std::string label) {
        auto& t = o.addComponent<Tracer>();
        t.label = std::move(label);
        return t;
    }
    // Declared before tw and so destroyed after it: anything a Tracer writes while the world is
    // torn down still lands in a live vector.
    std::vector<std::string> trace;
    test::TestWorld tw;
};

TEST_F(LifecycleTest, LoadedSceneCreatesAllBeforeAnyStartAndStartsOnceBeforeFirstFrame) {
    Tracer* a = nullptr;
    Tracer* b = nullptr;
    tw.load([&](World& w) {
        a = &addTracer(w.createObject("A"), "a");
        b = &addTracer(w.createObject("B"), "b");
    });
    // No step has run yet: load itself creates and enables, in two passes over the whole scene, so
    // both created lines precede the first enabled one.
    EXPECT_EQ(trace, (std::vector<std::string>{"a.created", "b.created", "a.enabled", "b.enabled"}));
    EXPECT_EQ(a->updates, 0);
    tw.step();
    EXPECT_EQ(trace, (std::vector<std::string>{"a.created", "b.created", "a.enabled", "b.enabled", "a.start", "b.start"}));
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(b->lates, 1);
    tw.step(3);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.start"), 1);
    // One step before and three now: the frame that starts a component also updates it.
    EXPECT_EQ(a->updates, 4);
}

TEST_F(LifecycleTest, ObjectActivatedLaterIsCreatedThenAndStartedNextFrame) {
    SceneObject* late = nullptr;
    Tracer* t = nullptr;
    tw.load([&](World& w) {
        late = &w.createObject("Late");
        late->setActive(false);
        t = &addTracer(*late, "late");
    });
    tw.step(2);
    EXPECT_TRUE(trace.empty());
    // Switching on runs created and enabled inside the call; start waits for the next frame.
    late->setActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"late.created", "late.enabled"}));
    tw.step();
    EXPECT_EQ(trace.back(), "late.start");
    EXPECT_EQ(t->updates, 1);
    late->setActive(false);
    EXPECT_EQ(trace.back(), "late.disabled");
    tw.step();
    EXPECT_EQ(t->updates, 1);  // inactive: no frame moments
}

TEST_F(LifecycleTest, TemplateCopyIsCreatedAtOnceWithHandlesRemappedIntoTheCopy) {
    SceneObject* tmpl = nullptr;
    SceneObject* outside = nullptr;
    tw.load([&](World& w) {
        outside = &w.createObject("Outside");
        tmpl = &w.createTemplate("Customer");
        auto& child = w.createObject("Bubble", tmpl);
        auto& root = addTracer(*tmpl, "tmpl");
        auto& inner = addTracer(child, "inner");
        root.buddy = child.ref();           // inside the template: remapped
        root.buddyTracer = Ref<Tracer>(inner);
        inner.buddy = outside->ref();       // outside: kept
    });
    EXPECT_TRUE(trace.empty()) << "templates see no lifecycle";
    tw.step();
    SceneObject& copy = tw.world().instantiate(*tmpl, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(trace, (std::vector<std::string>{"tmpl.created", "inner.created", "tmpl.enabled", "inner.enabled"}));
    auto* root = copy.getComponent<Tracer>();
    ASSERT_NE(root, nullptr);
    // The copy's handles point at its own child and not at the template's, while the handle to
    // Outside still names the same object.
    EXPECT_EQ(root->buddy.get(), copy.child(0));
    EXPECT_EQ(root->buddyTracer.get(), copy.child(0)->getComponent<Tracer>());
    EXPECT_EQ(copy.child(0)->getComponent<Tracer>()->buddy.get(), outside);
    EXPECT_EQ(copy.position(), glm::vec3(1, 2, 3));
    EXPECT_TRUE(copy.activeInHierarchy());
    EXPECT_FALSE(tmpl->activeInHierarchy());
}

TEST_F(LifecycleTest, DestructionAtEndOfFrameAndAtOnceWithWeakHandles) {
    SceneObject* a = nullptr;
    tw.load([&](World& w) {
        a = &w.createObject("A");
        addTracer(*a, "a");
        w.createObject("Child", a);
    });
    tw.step();
    Ref<SceneObject> ha = a->ref();
    Ref<SceneObject> hchild = a->child(0)->ref();
    tw.world().destroy(*a);
    EXPECT_TRUE(ha.alive()) << "deferred destruction waits for the end of the frame";
    tw.step();
    EXPECT_FALSE(ha.alive());
    EXPECT_FALSE(hchild.alive());
    EXPECT_EQ(trace.back(), "a.destroyed");

    SceneObject& b = tw.world().createObject("B");
    addTracer(b, "b");
    tw.step();
    Ref<SceneObject> hb = b.ref();
    tw.world().destroyImmediate(b);
    EXPECT_FALSE(hb.alive());
    // Gone from lookups straight away, although its memory stays until the frame ends.
    EXPECT_EQ(tw.world().findFirst<Tracer>(), nullptr);
    tw.step();  // memory freed at the end of this frame without trouble
    // A new object reusing the slot does not revive an old handle.
    SceneObject& c = tw.world().createObject("C");
    EXPECT_FALSE(hb.alive());
    EXPECT_TRUE(c.ref().alive());
}

TEST_F(LifecycleTest, DelayedCallsOnceRepeatedCancelledAndDyingWithTheirObject) {
    Tracer* t = nullptr;
    tw.load([&](World& w) { t = &addTracer(w.createObject("A"), "a"); });
    tw.step();
    trace.clear();
    t->invoke("Pong", 0.5f);
    // First after 1, then every 1: by time 3.0 Ping has run at 1, 2 and 3, which with the one Pong
    // makes 4 trace lines.
    t->invokeRepeating("Ping", 1.f, 1.f);
    EXPECT_TRUE(t->isInvoking("Ping"));
    tw.advance(0.5);
    EXPECT_EQ(trace, (std::vector<std::string>{"a.Pong"}));
    tw.advance(2.5);  // game time 3.0 from the call
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](auto& s) { return s.rfind("a.Ping", 0) == 0; }), 3);
    t->cancelInvoke("Ping");
    EXPECT_FALSE(t->isInvoking("Ping"));
    tw.advance(2);
    EXPECT_EQ(trace.size(), 4u);

    // Time scale 0 stands still.
    t->invoke("Pong", 0.1f);
    tw.world().setTimeScale(0.f);
    tw.advance(1);
    EXPECT_EQ(trace.size(), 4u);
    tw.world().setTimeScale(1.f);
    tw.advance(0.2);
    EXPECT_EQ(trace.size(), 5u);

    // Dies with the object.
    t->invoke("Pong", 0.1f);
    // The call is still pending when its object goes. Pong ran twice before, so the count staying
    // at 2 shows that the third one was dropped; the trace size would not do, as destruction
    // writes lines too.
    tw.world().destroy(t->object());
    tw.advance(1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.Pong"), 2);

    // Unknown name: an error line, not a crash.
    Tracer& u = addTracer(tw.world().createObject("U"), "u");
    tw.step();
    u.invoke("Nope", 1.f);
    EXPECT_EQ(tw.log().errorCount(), 1);
}

class Waiting : public Component {
public:
    std::vector<double>* stamps = nullptr;
    // stamps must point at a vector before Run starts, because Run writes to it before its first
    // wait.
    Routine Run() {
        stamps->push_back(world().time().time);
        co_await WaitSeconds{1.f};
        stamps->push_back(world().time().time);
        co_await WaitSeconds{2.f};
        stamps->push_back(world().time().time);
    }
};

TEST_F(LifecycleTest, RoutinesResumeOnGameTimeAndEndWithTheirObject) {
    std::vector<double> stamps;
    Waiting* w = nullptr;
    tw.load([&](World& world) {
        w = &world.createObject("W").addComponent<Waiting>();
        w->stamps = &stamps;
    });
    tw.step();
    w->startRoutine(w->Run());
    ASSERT_EQ(stamps.size(), 1u);
    tw.advance(1.0);
    ASSERT_EQ(stamps.size(), 2u);
    // A wait can end only on a frame, so it may overshoot by up to one frame of 1/60.
    EXPECT_NEAR(stamps[1] - stamps[0], 1.0, 1.0 / 60 + 1e-6);
    tw.world().setTimeScale(0.f);
    tw.advance(5);
    EXPECT_EQ(stamps.size(), 2u);
    tw.world().setTimeScale(1.f);
    tw.advance(2.0);
    EXPECT_EQ(stamps.size(), 3u);

    stamps.clear();
    w->startRoutine(w->Run());
    tw.world().destroy(w->object());
    tw.advance(4);
    // Only the stamp written at the start; the routine was dropped at its first wait.
    EXPECT_EQ(stamps.size(), 1u);
}

TEST_F(LifecycleTest, ReloadRebuildsTheSceneAndKeepsSurvivors) {
    int builds = 0;
    SceneObject* keeper = nullptr;
    auto setup = [&](World& w) {
        ++builds;
        addTracer(w.createObject("Scene"), "scene" + std::to_string(builds));
        // True only on the first build: the keeper outlives the reload, and building another would
        // give a second one.
        if (!keeper) {
            keeper = &w.createObject("Keeper");
            addTracer(*keeper, "keeper");
            w.keepAcrossReload(*keeper);
        }
    };
    tw.load(setup);
    tw.step();
    Ref<SceneObject> k = keeper->ref();
    tw.world().requestReload();
    tw.step();
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(k.alive());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "keeper.created"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "scene1.destroyed"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "scene2.created"), 1);
    EXPECT_EQ(tw.world().findAll<Tracer>().size(), 2u);
}

/// On its way out, asks for the end-of-frame destruction of another object.
class DestroysOnTheWayOut : public Component {
public:
    Ref<SceneObject> other;
    void visitRefs(RefVisitor& v) override { v(other); }

protected:
    void onDestroyed() override {
        // The other object may be gone already, in which case get() gives null and nothing is
        // asked.
        if (SceneObject* o = other.get()) world().destroy(*o);
    }
};

TEST_F(LifecycleTest, ADestroyAskedForWhileAReloadTearsTheSceneDownIsSafe) {
    Ref<SceneObject> survivor;
    auto setup = [&](World& w) {
        SceneObject& a = w.createObject("A");
        SceneObject& b = w.createObject("B");
        // Each of the pair names the other, so tearing down one asks for the destruction of an
        // object that the reload is destroying as well. In the first build A's target is replaced
        // by the keeper, which the reload itself would have spared.
        a.addComponent<DestroysOnTheWayOut>().other = b.ref();
        b.addComponent<DestroysOnTheWayOut>().other = a.ref();
        if (!survivor) {
            SceneObject& keep = w.createObject("Keeper");
            w.keepAcrossReload(keep);
            survivor = keep.ref();
            a.getComponent<DestroysOnTheWayOut>()->other = survivor;  // a survivor asked to go
        }
    };
    tw.load(setup);
    tw.step();
    tw.world().requestReload();
    tw.step();  // tears A and B down: each asks for the other's destruction
    tw.step(3);
    EXPECT_EQ(tw.world().findAll<DestroysOnTheWayOut>().size(), 2u) << "the new scene's pair";
    EXPECT_FALSE(survivor.alive()) << "a survivor asked to go is destroyed at the next frame's end";
    tw.world().requestReload();
    tw.step(3);
    EXPECT_EQ(tw.world().findAll<DestroysOnTheWayOut>().size(), 2u);
}

TEST_F(LifecycleTest, ADestroyedParentTakesNoNewChildren) {
    SceneObject* parent = nullptr;
    SceneObject* child = nullptr;
    SceneObject* templ = nullptr;
    tw.load([&](World& w) {
        parent = &w.createObject("Parent");
        parent->setPosition({5.f, 0.f, 0.f});
        child = &w.createObject("Child");
        child->setPosition({1.f, 2.f, 3.f});
        templ = &w.createTemplate("Template");
        addTracer(*templ, "copy");
    });
    tw.step();
    Ref<SceneObject> childRef = child->ref();
    // The object is dead from here on but its memory is still there, so the raw pointer can be
    // handed to the three calls below. Each must refuse it as a parent, log an error and leave its
    // object at the root.
    tw.world().destroyImmediate(*parent);  // freed at the end of the frame
    child->setParent(parent, true);
    SceneObject& made = tw.world().createObject("Made", parent);
    SceneObject& copy = tw.world().instantiate(*templ, {0.f, 0.f, 0.f}, glm::quat(1, 0, 0, 0), parent);
    Ref<SceneObject> madeRef = made.ref();
    Ref<SceneObject> copyRef = copy.ref();
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(made.parent(), nullptr);
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_GE(tw.log().errorCount(), 3);
    tw.step(2);
    ASSERT_TRUE(childRef.alive());
    EXPECT_TRUE(madeRef.alive());
    EXPECT_TRUE(copyRef.alive());
    EXPECT_NEAR(childRef->position().y, 2.f, 1e-6f);
    EXPECT_TRUE(copyRef->activeInHierarchy());
}

class Spinner : public Component {
public:
    int resumes = 0;
    Routine Forever() {
        for (;;) {
            ++resumes;
            // Ends at once by the clock, so only the rule of one resume per frame keeps this loop
            // from spinning inside a single frame.
            co_await WaitSeconds{0.f};
        }
    }
    Routine ShortWaits() {
        for (;;) {
            ++resumes;
            // Far shorter than a frame, so several waits would fit into one.
            co_await WaitSeconds{0.001f};
        }
    }
};

TEST_F(LifecycleTest, ARoutineResumesAtMostOncePerFrame) {
    Spinner* zero = nullptr;
    Spinner* shortWaits = nullptr;
    tw.load([&](World& w) {
        zero = &w.createObject("Zero").addComponent<Spinner>();
        shortWaits = &w.createObject("Short").addComponent<Spinner>();
    });
    tw.step();
    zero->startRoutine(zero->Forever());
    shortWaits->startRoutine(shortWaits->ShortWaits());
    EXPECT_EQ(zero->resumes, 1) << "runs at once up to its first wait";
    tw.step(10);
    // One run at the start plus one for each of the 10 frames.
    EXPECT_EQ(zero->resumes, 11);
    EXPECT_EQ(shortWaits->resumes, 11);
}

TEST_F(LifecycleTest, UnknownMethodNamesAreErrorsForEveryDelayedCallOperation) {
    Tracer* t = nullptr;
    tw.load([&](World& w) { t = &addTracer(w.createObject("T"), "t"); });
    tw.step();
    const int before = tw.log().errorCount();
    t->invoke("Nope", 1.f);
    t->invokeRepeating("Nope", 1.f, 1.f);
    t->cancelInvoke("Nope");
    EXPECT_FALSE(t->isInvoking("Nope"));
    // One error each from invoke, invokeRepeating, cancelInvoke and isInvoking.
    EXPECT_EQ(tw.log().errorCount() - before, 4);
    for (const char* what : {"delayed call", "cancel", "query"}) {
        bool found = false;
        for (const auto& text : tw.log().texts())
            if (text.find(what) != std::string::npos && text.find("\"Nope\"") != std::string::npos) found = true;
        EXPECT_TRUE(found) << what;
    }
    t->invoke("Ping", 0.5f);
    EXPECT_TRUE(t->isInvoking("Ping"));
    EXPECT_EQ(tw.log().errorCount() - before, 4);
}

TEST_F(LifecycleTest, LookupOnObjectAncestorsDescendantsAndScene) {
    SceneObject *root = nullptr, *mid = nullptr, *leaf = nullptr, *off = nullptr;
    tw.load([&](World& w) {
        root = &w.createObject("Root");
        mid = &w.createObject("Mid", root);
        leaf = &w.createObject("Leaf", mid);
        off = &w.createObject("Off", root);
        addTracer(*root, "r");
        addTracer(*leaf, "l");
        addTracer(*off, "o");
        off->setActive(false);
        leaf->addComponent<Quiet>();
    });
    // The search starts at the object itself: Leaf finds its own Tracer, while Mid has none and
    // goes up to Root.
    EXPECT_EQ(leaf->getComponentInParent<Tracer>()->label, "l");
    EXPECT_EQ(mid->getComponentInParent<Tracer>()->label, "r");
    // Root counts itself and Leaf; Off is inactive and is added only when true is passed.
    EXPECT_EQ(root->getComponentsInChildren<Tracer>().size(), 2u);
    EXPECT_EQ(root->getComponentsInChildren<Tracer>(true).size(), 3u);
    EXPECT_EQ(tw.world().findFirst<Tracer>()->label, "r");
    EXPECT_NE(tw.world().findFirst<Quiet>(), nullptr);
    root->getComponent<Tracer>()->setEnabled(false);
    // Root's Tracer is disabled, so the lookup passes over it to the next active one.
    EXPECT_EQ(tw.world().findFirst<Tracer>()->label, "l");
}

TEST_F(LifecycleTest, WorldTransformFollowsParentsAndReparentingKeepsWorldPosition) {
    SceneObject *p = nullptr, *c = nullptr;
    tw.load([&](World& w) {
        p = &w.createObject("P");
        c = &w.createObject("C", p);
    });
    p->setPosition({10, 0, 0});
    p->setEulerAngles({0, 90, 0});
    c->setLocalPosition({0, 0, 1});
    // A yaw of 90 turns the local (0, 0, 1) into (1, 0, 0), which added to the parent's (10, 0, 0)
    // gives x = 11 and z = 0.
    const glm::vec3 wp = c->position();
    EXPECT_NEAR(wp.x, 11.f, 1e-5);
    EXPECT_NEAR(wp.z, 0.f, 1e-5);
    c->setParent(nullptr, true);
    EXPECT_NEAR(c->position().x, 11.f, 1e-5);
    EXPECT_FLOAT_EQ(p->eulerAngles().y, 90.f);
    // Angles must read back as they were set, so 270 may not come out as -90.
    for (float yaw : {0.f, 45.f, 90.f, 180.f, 270.f}) {
        p->setEulerAngles({0, yaw, 0});
        EXPECT_FLOAT_EQ(p->eulerAngles().y, yaw) << yaw;
    }
}

}  // namespace
}  // namespace sp
