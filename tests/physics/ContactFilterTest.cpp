/*
 * Checks which collider pairs come into contact when each side has a kind number, `layer`, and a
 * mask of accepted kinds, `meets`. The tests place colliders in a test world, mostly let a step
 * find the contacts, then compare the physics system's answers or the recorders' lines with what
 * the filters allow. Recorders append to one trace per fixture, so moments that don't matter have
 * to be taken out before the part under test. The last test replaces hand-picked cases with random
 * ones, judged by a plain test of every pair.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereCollider.h"
#include "physics/PhysicsTestSupport.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

using Trace = std::vector<std::string>;

class ContactFilterTest : public ::testing::Test {
  protected:
    void stepPhysics(int n = 1) {
        for (int i = 0; i < n; ++i) tw.world().step(0.02f);
    }
    SceneObject& object(const std::string& name, glm::vec3 position) {
        SceneObject& o = tw.world().createObject(name);
        o.setPosition(position);
        o.addComponent<test::ContactRecorder>().out = &trace;
        return o;
    }
    // `layer` is a bit index from 0 to 31, while `meets` is a set of such bits: kind 2 is accepted
    // by a mask holding `bit(2)`, not by the value 2.
    BoxCollider& box(SceneObject& o, bool trigger, uint8_t layer, uint32_t meets) {
        auto& b = o.addComponent<BoxCollider>();
        b.isTrigger = trigger;
        b.layer = layer;
        b.meets = meets;
        return b;
    }
    // The swap leaves the shared trace empty, so the next call returns only moments recorded after
    // this one.
    Trace take() {
        Trace t;
        t.swap(trace);
        return t;
    }

    // Members are destroyed in reverse order: the physics system goes before the world it was
    // given, and the trace outlives the world whose recorders point at it.
    Trace trace;
    test::TestWorld tw;
    PhysicsSystem physics{tw.world()};
};

constexpr uint32_t kAll = ~0u;
constexpr uint32_t bit(int k) { return Collider::bit(k); }

TEST_F(ContactFilterTest, PairsMeetOnlyWhenEachFilterHoldsTheOthersKind) {
    struct Case {
        const char* name;
        uint8_t layerA;
        uint32_t meetsA;
        uint8_t layerB;
        uint32_t meetsB;
        bool meet;
    };
    // Both directions must hold. In "a leaves b's kind out", b accepts everything, but a's mask
    // has only bit 3 and b is kind 2, so they don't meet.
    const Case cases[] = {
        {"defaults", 0, kAll, 0, kAll, true},
        {"both name each other", 1, bit(2), 2, bit(1), true},
        {"one names the other, the other meets all", 1, bit(2), 2, kAll, true},
        {"a leaves b's kind out", 1, bit(3), 2, kAll, false},
        {"b leaves a's kind out", 1, kAll, 2, bit(3), false},
        {"same kind, left out of its own mask", 4, ~bit(4), 4, ~bit(4), false},
        {"same kind, in its own mask", 4, bit(4), 4, bit(4), true},
        {"highest kind", 31, bit(0), 0, bit(31), true},
        {"meets nothing", 0, 0u, 0, kAll, false},
        {"several kinds in a mask", 7, bit(1) | bit(5) | bit(9), 5, bit(7), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& a = object("a", {0, 0, 0});
        BoxCollider& ca = box(a, true, c.layerA, c.meetsA);
        SceneObject& b = object("b", {0.5f, 0, 0});
        BoxCollider& cb = box(b, false, c.layerB, c.meetsB);
        // Asked from both sides, since the answer must not depend on which collider is asked.
        EXPECT_EQ(ca.meetsCollider(cb), c.meet);
        EXPECT_EQ(cb.meetsCollider(ca), c.meet);
        stepPhysics();
        EXPECT_EQ(physics.inContact(ca, cb), c.meet);
        EXPECT_EQ(physics.contactCount(), c.meet ? 1u : 0u);
        EXPECT_EQ(take().empty(), !c.meet);
        // Removed at once so that the next case's contact count covers its own pair only.
        tw.world().destroyImmediate(a);
        tw.world().destroyImmediate(b);
        // Destroying one side of a contact can write an exit for the other, which must not reach
        // the next case.
        take();
    }
}

TEST_F(ContactFilterTest, ChangingAFilterEndsOrBeginsTheContactAtTheNextStep) {
    SceneObject& zone = object("zone", {0, 0, 0});
    BoxCollider& trigger = box(zone, true, 1, kAll);
    SceneObject& ball = object("ball", {0.2f, 0, 0});
    ball.addComponent<SphereCollider>().radius = 0.5f;
    stepPhysics(3);  // both at rest from now on
    take();

    trigger.meets = ~bit(0);  // no longer meets kind 0 (the ball)
    stepPhysics();
    // The trace is compared unsorted, so the order in which the two sides hear is checked too.
    EXPECT_EQ(take(), (Trace{"zone.exit(ball)", "ball.exit(zone)"}));
    stepPhysics();
    EXPECT_TRUE(take().empty());

    trigger.meets = kAll;
    stepPhysics();
    // A contact that begins also gets its first stay in the same step, after both sides have heard
    // the enter.
    EXPECT_EQ(take(), (Trace{"zone.enter(ball)", "ball.enter(zone)", "zone.stay(ball)", "ball.stay(zone)"}));

    trigger.layer = 2;  // a kind the ball's filter leaves out
    // Both writes are needed to part them: kind 2 would still pass the old full mask, and the old
    // kind 1 would still pass `bit(1)`.
    ball.getComponent<SphereCollider>()->meets = bit(1);
    stepPhysics();
    EXPECT_EQ(take(), (Trace{"zone.exit(ball)", "ball.exit(zone)"}));
}

TEST_F(ContactFilterTest, TemplateCopiesKeepTheirFilter) {
    SceneObject& t = tw.world().createTemplate("bill");
    // Kind 6 and a one-bit mask differ from the defaults, so a copy that fell back to those would
    // fail.
    BoxCollider& tb = box(t, true, 6, bit(1));
    SceneObject& copy = tw.world().instantiate(t, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    const BoxCollider* cb = copy.getComponent<BoxCollider>();
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->layer, tb.layer);
    EXPECT_EQ(cb->meets, tb.meets);
}

// A character capsule standing still keeps hearing that it stays in a trigger that stands still.
TEST_F(ContactFilterTest, AResolvedContactWithACharacterAtRestStaysEveryStep) {
    SceneObject& table = object("table", {0, 0, 0});
    box(table, true, 1, bit(2));
    SceneObject& player = object("player", {0.3f, 0, 0});
    auto& capsule = player.addComponent<CharacterCapsule>();
    capsule.layer = 2;
    capsule.meets = bit(1);
    stepPhysics();
    // Drops the first step's moments, enter included, leaving only stays to count.
    take();
    stepPhysics(50);
    const Trace t = take();
    // 50 steps with one stay for each of the two sides make 100 lines.
    EXPECT_EQ(t.size(), 100u);
    EXPECT_EQ(t.front(), "table.stay(player)");
    EXPECT_EQ(t.back(), "player.stay(table)");
}

// Random kinds and masks on colliders that move, rest, switch and change filter: the contacts
// are always those a test of every pair with the filter finds.
TEST_F(ContactFilterTest, ContactsStayExactWithRandomFilters) {
    Random rng(23);
    std::vector<Collider*> all;
    std::vector<SceneObject*> objects;
    // Draws from bits 0 to 3, the same four kinds the colliders get below; a mask may come out as
    // 0 and then meets nothing.
    const auto randomMask = [&] {
        uint32_t m = 0;
        for (int k = 0; k < 4; ++k)
            if (rng.range(0.f, 1.f) < 0.6f) m |= bit(k);
        return m;
    };
    for (int i = 0; i < 240; ++i) {
        SceneObject& o = tw.world().createObject("o" + std::to_string(i));
        o.setPosition({rng.range(-12.f, 12.f), 0.f, rng.range(-12.f, 12.f)});
        Collider* c = nullptr;
        if (i % 2 == 0) {
            auto& b = o.addComponent<BoxCollider>();
            b.size = {rng.range(0.3f, 3.f), 1.f, rng.range(0.3f, 3.f)};
            c = &b;
        } else {
            auto& s = o.addComponent<SphereCollider>();
            s.radius = rng.range(0.2f, 1.5f);
            c = &s;
        }
        c->isTrigger = rng.range(0.f, 1.f) < 0.6f;
        // The cast cuts off the fraction, so 3.99 becomes 3 and the kinds stay within 0 to 3.
        c->layer = static_cast<uint8_t>(rng.range(0.f, 3.99f));
        c->meets = randomMask();
        all.push_back(c);
        objects.push_back(&o);
    }
    for (int step = 0; step < 60; ++step) {
        // One roll makes at most one change per object: about 5% move, 1% each switch, change mask
        // or change kind, and the other 92% are left alone, so resting colliders stay in the mix.
        // `all[i]` sits on `objects[i]`.
        for (size_t i = 0; i < objects.size(); ++i) {
            const float roll = rng.range(0.f, 1.f);
            if (roll < 0.05f)
                objects[i]->setPosition(objects[i]->position() + glm::vec3(rng.range(-1.f, 1.f), 0.f, rng.range(-1.f, 1.f)));
            else if (roll < 0.06f)
                all[i]->setEnabled(!all[i]->enabled());
            else if (roll < 0.07f)
                all[i]->meets = randomMask();
            else if (roll < 0.08f)
                all[i]->layer = static_cast<uint8_t>(rng.range(0.f, 3.99f));
        }
        stepPhysics();
        size_t expected = 0;
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j) {
                // Two solids never count as a contact, however they overlap.
                const bool wanted = all[i]->isActiveAndEnabled() && all[j]->isActiveAndEnabled() &&
                                    (all[i]->isTrigger || all[j]->isTrigger) && all[i]->meetsCollider(*all[j]) &&
                                    shapesOverlap(all[i]->worldShape(), all[j]->worldShape());
                ASSERT_EQ(physics.inContact(*all[i], *all[j]), wanted) << "step " << step << ": " << i << " " << j;
                expected += wanted;
            }
        // The pair checks can't show an entry counted twice or left over from elsewhere; the total
        // does.
        ASSERT_EQ(physics.contactCount(), expected) << "step " << step;
    }
}

}  // namespace
}  // namespace sp
