// The broad phase keeps resting colliders between steps: these cases check that a collider
// leaving rest, one removed while at rest, one whose size changes at rest and one whose parent
// moves are all seen at the next step, and that removals do not lose the colliders around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereCollider.h"
#include "physics/PhysicsTestSupport.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

using Trace = std::vector<std::string>;

class BroadPhaseTest : public ::testing::Test {
  protected:
    void stepPhysics(int n = 1) {
        for (int i = 0; i < n; ++i) tw.world().step(0.02f);
    }
    SceneObject& object(const std::string& name, glm::vec3 position, SceneObject* parent = nullptr) {
        SceneObject& o = tw.world().createObject(name, parent);
        o.setPosition(position);
        o.addComponent<test::ContactRecorder>().out = &trace;
        return o;
    }
    BoxCollider& box(SceneObject& o, glm::vec3 size = glm::vec3(1.f)) {
        auto& b = o.addComponent<BoxCollider>();
        b.isTrigger = true;
        b.size = size;
        return b;
    }
    SphereCollider& ball(SceneObject& o) {
        auto& s = o.addComponent<SphereCollider>();
        s.radius = 0.5f;
        return s;
    }
    /// Only the enter and exit moments (stays go out every step of a contact).
    Trace changes() {
        Trace t;
        for (const std::string& s : trace)
            if (s.find(".stay(") == std::string::npos) t.push_back(s);
        trace.clear();
        return t;
    }

    Trace trace;
    test::TestWorld tw;
    PhysicsSystem physics{tw.world()};
};

// A change made to a collider that has rested for many steps (so it sits in the resting grid),
// and what the next step must report.
struct RestingChange {
    const char* name;
    void (*change)(SceneObject& zone, BoxCollider& box);
    Trace expected;
};

TEST_F(BroadPhaseTest, AColliderAtRestIsSeenAgainAtTheNextStepAfterAChange) {
    const RestingChange cases[] = {
        {"moves into the ball",
         [](SceneObject& z, BoxCollider&) {
             z.setPosition({3.f, 0.f, 0.f});
         },
         {"ball.enter(zone)", "zone.enter(ball)"}},
        {"grows over the ball",
         [](SceneObject&, BoxCollider& b) { b.size = glm::vec3(6.f); },
         {"ball.enter(zone)", "zone.enter(ball)"}},
        {"stretches to the ball",
         [](SceneObject&, BoxCollider& b) {
             b.size = {5.2f, 1.f, 0.2f};
         },
         {"ball.enter(zone)", "zone.enter(ball)"}},
        {"moves its centre to the ball",
         [](SceneObject&, BoxCollider& b) {
             b.center = {2.5f, 0.f, 0.f};
         },
         {"ball.enter(zone)", "zone.enter(ball)"}},
        {"is switched off far away", [](SceneObject&, BoxCollider& b) { b.setEnabled(false); }, {}},
    };
    for (const RestingChange& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& zone = object("zone", {0.f, 0.f, 0.f});
        BoxCollider& b = box(zone);
        SceneObject& target = object("ball", {3.f, 0.f, 0.f});
        ball(target);
        // Many other colliders come to rest beside them, so the resting grid is built.
        std::vector<SceneObject*> others;
        for (int i = 0; i < 100; ++i) {
            SceneObject& o = tw.world().createObject("other");
            o.setPosition({-20.f + 0.4f * static_cast<float>(i), 0.f, 10.f});
            box(o, glm::vec3(0.3f));
            others.push_back(&o);
        }
        stepPhysics(5);
        ASSERT_TRUE(changes().empty());
        c.change(zone, b);
        stepPhysics();
        Trace got = changes();
        std::sort(got.begin(), got.end());  // which side hears it first depends on the handles
        EXPECT_EQ(got, c.expected);
        stepPhysics(5);
        EXPECT_TRUE(changes().empty()) << "nothing more happens while it rests again";
        for (SceneObject* o : others) tw.world().destroy(*o);
        tw.world().destroy(zone);
        tw.world().destroy(target);
        stepPhysics();
        trace.clear();
    }
}

TEST_F(BroadPhaseTest, AColliderThatRestedAndMovesAgainLeavesAndMeetsAsItGoes) {
    SceneObject& zone = object("zone", {0.f, 0.f, 0.f});
    box(zone, glm::vec3(2.f));
    SceneObject& mover = object("ball", {0.f, 0.f, 0.f});
    ball(mover);
    stepPhysics(10);
    EXPECT_EQ(changes(), (Trace{"zone.enter(ball)", "ball.enter(zone)"}));
    // Away, at rest for a while, and back again in small steps.
    mover.setPosition({9.f, 0.f, 0.f});
    stepPhysics();
    EXPECT_EQ(changes(), (Trace{"zone.exit(ball)", "ball.exit(zone)"}));
    stepPhysics(10);
    EXPECT_TRUE(changes().empty());
    for (int i = 0; i < 20; ++i) {
        mover.setPosition({9.f - 0.4f * static_cast<float>(i + 1), 0.f, 0.f});
        stepPhysics();
    }
    EXPECT_EQ(changes(), (Trace{"zone.enter(ball)", "ball.enter(zone)"}));
}

TEST_F(BroadPhaseTest, ACollidersParentMovingMovesItsVolume) {
    SceneObject& holder = tw.world().createObject("holder");
    SceneObject& zone = object("zone", {0.f, 0.f, 0.f}, &holder);
    box(zone);
    SceneObject& target = object("ball", {4.f, 0.f, 0.f});
    ball(target);
    stepPhysics(5);
    holder.setPosition({4.f, 0.f, 0.f});
    stepPhysics();
    EXPECT_EQ(changes(), (Trace{"zone.enter(ball)", "ball.enter(zone)"}));
}

// Removing resting colliders one by one, far more than the resting grid keeps as removed items
// before it is rebuilt: a collider walking through them still meets exactly those left.
TEST_F(BroadPhaseTest, CollidersRemovedAtRestAreGoneAndTheOthersStillMeet) {
    std::vector<SceneObject*> row;
    for (int i = 0; i < 300; ++i) {
        SceneObject& o = object("z" + std::to_string(i), {static_cast<float>(i), 0.f, 0.f});
        box(o, glm::vec3(0.5f));
        row.push_back(&o);
    }
    SceneObject& walker = object("ball", {-5.f, 0.f, 3.f});
    auto& body = walker.addComponent<SphereCollider>();
    body.radius = 0.2f;
    stepPhysics(3);
    for (int i = 0; i < 300; ++i)
        if (i % 3 != 0) {
            tw.world().destroy(*row[static_cast<size_t>(i)]);
            stepPhysics();
        }
    trace.clear();
    // The walker passes along the row, through the middle of every place.
    for (int i = 0; i < 300; ++i) {
        walker.setPosition({static_cast<float>(i), 0.f, 0.f});
        stepPhysics();
    }
    size_t met = 0;
    for (const std::string& s : changes())
        if (s.rfind("ball.enter(", 0) == 0) {
            const int place = std::stoi(s.substr(std::string("ball.enter(z").size()));
            EXPECT_EQ(place % 3, 0) << s;
            ++met;
        }
    EXPECT_EQ(met, 100u);
    EXPECT_EQ(physics.colliderCount(), 101u);
}

}  // namespace
}  // namespace sp
