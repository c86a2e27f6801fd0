/*
 * Checks TweenSystem by stepping a headless world in known amounts, mostly 0.1 s frames, and
 * comparing the target's transform with values worked out by hand. A tween started through the
 * fixture advances only when the world steps, so each test starts its tweens, runs some frames and
 * then looks at the object, the callbacks and the handles. End points are often compared with a
 * tolerance of zero, because a finished tween has to land on its target value and not just near
 * it.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenSystem.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

// Compares component by component; an eps of 0 demands exact equality, which the tests use for end
// points.
void expectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// tweens is declared after tw because it is built from tw's world; this order also destroys it
// first, while that world still exists.
class TweenTest : public ::testing::Test {
  protected:
    SceneObject& object(glm::vec3 at = glm::vec3(0.f)) {
        SceneObject& o = tw.world().createObject("o");
        o.setPosition(at);
        return o;
    }
    // Steps the world directly, not through TestWorld::step, whose frames are fixed at 1/60 s; ten
    // default frames make one second.
    void frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) tw.world().step(dt);
    }
    test::TestWorld tw;
    TweenSystem tweens{tw.world()};
};

TEST_F(TweenTest, MoveReachesItsEndExactlyAndFiresItsCompletionOnce) {
    SceneObject& o = object({1, 2, 3});
    int done = 0;
    TweenHandle h = tweens.move(o, {5, 2, -1}, 1.f).ease(Ease::Linear).onComplete([&] { ++done; });
    frames(5);
    // Half way on a linear ease: x = (1 + 5) / 2 = 3, y stays 2, z = (3 - 1) / 2 = 1.
    expectNear(o.position(), {3, 2, 1});
    EXPECT_TRUE(tweens.isActive(h));
    // Eleven frames in all make 1.1 s, so the tween is past its end and the extra time must
    // neither overshoot nor complete it twice.
    frames(6);
    expectNear(o.position(), {5, 2, -1}, 0.f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(tweens.isActive(h));
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, EasingTable) {
    struct Case {
        Ease ease;
        float t, value;
    };
    // OutQuad is 1 - (1 - t)², so 0.5 gives 0.75. The last two rows pin the clamping: t = 2 counts
    // as 1 and t = -1 as 0.
    const Case cases[] = {{Ease::Linear, 0.f, 0.f},  {Ease::Linear, 0.25f, 0.25f}, {Ease::Linear, 1.f, 1.f},
                          {Ease::OutQuad, 0.f, 0.f}, {Ease::OutQuad, 0.5f, 0.75f}, {Ease::OutQuad, 1.f, 1.f},
                          {Ease::OutQuad, 2.f, 1.f}, {Ease::Linear, -1.f, 0.f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(evaluateEase(c.ease, c.t), c.value) << c.t;
    EXPECT_EQ(TweenSystem::kDefaultEase, Ease::OutQuad);
    SceneObject& o = object();
    tweens.move(o, {4, 0, 0}, 1.f);  // default ease
    frames(5);
    // Half the time on OutQuad covers 0.75 of the way: 4 * 0.75 = 3, where a linear ease would
    // give 2.
    EXPECT_NEAR(o.position().x, 3.f, 1e-4f);
}

TEST_F(TweenTest, LocalMoveWorksInTheParentsSpace) {
    SceneObject& parent = object({10, 0, 0});
    parent.setLocalScale(glm::vec3(2.f));
    SceneObject& child = tw.world().createObject("child", &parent);
    tweens.move(child, {1, 0, 0}, 0.5f, TweenSpace::Local);
    frames(6);
    expectNear(child.localPosition(), {1, 0, 0}, 0.f);
    // The parent's scale and position apply to the local end point: 10 + 2 * 1 = 12.
    expectNear(child.position(), {12, 0, 0});
}

TEST_F(TweenTest, JumpArcsUpAndLandsExactlyOnTheEndPoint) {
    SceneObject& o = object({0, 1, 0});
    bool landed = false;
    tweens.jump(o, {4, -0.462f, 0}, 2.f, 1, 1.f).ease(Ease::Linear).onComplete([&] { landed = true; });
    frames(5);  // half way: on the straight line, plus the full height
    // The line's middle is at y = (1 - 0.462) / 2 = 0.269, and the jump height of 2 lifts it to
    // 2.269.
    expectNear(o.position(), {2, (1.f - 0.462f) / 2.f + 2.f, 0});
    frames(5);
    expectNear(o.position(), {4, -0.462f, 0}, 0.f);
    EXPECT_TRUE(landed);
}

TEST_F(TweenTest, JumpWithSeveralHopsTouchesTheLineBetweenHops) {
    SceneObject& o = object();
    // Two hops share the one second, 0.5 s each, so the height is back to zero at 0.5 s.
    tweens.jump(o, {0, 0, 2}, 1.f, 2, 1.f).ease(Ease::Linear);
    frames(5);  // end of the first of two hops
    EXPECT_NEAR(o.position().y, 0.f, 1e-4f);
    frames(2);  // 0.7 s: 0.4 of the way through the second hop
    EXPECT_GT(o.position().y, 0.5f);
}

TEST_F(TweenTest, LocalJumpUnderAParent) {
    SceneObject& player = object({5, 0, 5});
    SceneObject& dish = tw.world().createObject("dish", &player);
    dish.setLocalPosition({0, 3, 2});
    tweens.jump(dish, {0, 1.2f, -0.5f}, 1.f, 1, 0.3f, TweenSpace::Local);
    player.setPosition({8, 0, 5});  // the carrier walks on: the local jump rides along
    frames(4);
    expectNear(dish.localPosition(), {0, 1.2f, -0.5f}, 0.f);
    // The end point is resolved against where the player stands now: x = 8 + 0 and z = 5 - 0.5 =
    // 4.5.
    expectNear(dish.position(), {8, 1.2f, 4.5f});
}

TEST_F(TweenTest, RotateCountsEveryDegreeSo360IsOneFullTurn) {
    SceneObject& o = object();
    // 0 and 360 degrees are the same orientation, so blending between the two orientations would
    // not turn at all; the angle itself has to be interpolated, giving 180 at 0.5 s and 252 at 0.7
    // s.
    tweens.rotate(o, {0, 360, 0}, 1.f).ease(Ease::Linear);
    frames(5);
    EXPECT_NEAR(o.eulerAngles().y, 180.f, 1e-2f);
    frames(2);
    EXPECT_NEAR(o.eulerAngles().y, 252.f, 1e-2f);
    frames(3);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, EndlessRotationRestartsForeverWithoutCompleting) {
    SceneObject& o = object();
    bool completed = false;
    TweenHandle h = tweens.rotate(o, {360, 360, 0}, 1.f).ease(Ease::Linear).loops(-1).onComplete([&] {
        completed = true;
    });
    frames(25);  // 2.5 runs
    EXPECT_TRUE(tweens.isActive(h));
    EXPECT_FALSE(completed);
    const glm::quat expected = quatFromEuler({180, 180, 0});
    // A quaternion and its negative describe the same rotation, hence the absolute value: 1 means
    // equal orientations whatever the sign.
    EXPECT_NEAR(std::abs(glm::dot(o.rotation(), expected)), 1.f, 1e-4f);
}

TEST_F(TweenTest, CountedLoopsCompleteAfterTheLastRun) {
    SceneObject& o = object();
    int done = 0;
    // loops counts the runs in total, not the repeats after the first: two runs of 0.5 s end at 1
    // s. Each starts again from x = 0, so at 0.7 s the object is 0.2 / 0.5 = 0.4 along.
    tweens.move(o, {1, 0, 0}, 0.5f).ease(Ease::Linear).loops(2).onComplete([&] { ++done; });
    frames(7);  // 0.7 s: second run, 0.2 s into it
    EXPECT_NEAR(o.position().x, 0.4f, 1e-4f);
    EXPECT_EQ(done, 0);
    frames(3);
    EXPECT_EQ(done, 1);
    EXPECT_NEAR(o.position().x, 1.f, 0.f);
}

TEST_F(TweenTest, PunchScaleReachesStartPlusPunchAtTheFirstPeakAndEndsAtTheStart) {
    SceneObject& o = object();
    o.setLocalScale({1, 2, 1});
    bool done = false;
    // Seven swings in 0.7 s put the first peak at 0.7 / 14 = 0.05 s, where the scale is the start
    // plus the whole punch: y = 2 + 1 = 3.
    tweens.punchScale(o, {0.1f, 1.f, 0.1f}, 0.7f, 7, 1.f).onComplete([&] { done = true; });
    tw.world().step(0.05f);  // first peak at 1 / (2 * 7) of the duration
    expectNear(o.localScale(), {1.1f, 3.f, 1.1f});
    tw.world().step(0.1f);  // 0.15 s: the first backward swing (elasticity 1) goes below the start
    EXPECT_LT(o.localScale().y, 2.f);
    frames(6);
    EXPECT_TRUE(done);
    expectNear(o.localScale(), {1, 2, 1}, 0.f);
}

TEST_F(TweenTest, PunchWithoutElasticityNeverSwingsBelowTheStart) {
    SceneObject& o = object();
    tweens.punchScale(o, {0, 1, 0}, 1.f, 5, 0.f);
    for (int i = 0; i < 60; ++i) {
        tw.world().step(1.f / 60.f);
        // The small margin only absorbs float rounding around the start scale of 1.
        EXPECT_GE(o.localScale().y, 1.f - 1e-6f);
    }
}

TEST_F(TweenTest, KillAndKillTargetStopWithoutCompleting) {
    SceneObject& a = object();
    SceneObject& b = object();
    int completions = 0;
    TweenHandle h1 = tweens.move(a, {1, 0, 0}, 1.f).onComplete([&] { ++completions; });
    tweens.punchScale(a, {1, 1, 1}, 1.f, 3, 1.f).onComplete([&] { ++completions; });
    TweenHandle hb = tweens.move(b, {1, 0, 0}, 1.f).onComplete([&] { ++completions; });
    frames(3);
    const glm::vec3 stopped = a.position();
    EXPECT_EQ(tweens.countOf(a), 2);
    // killTarget returns how many tweens it stopped: the move and the punch on a, not the one on
    // b.
    EXPECT_EQ(tweens.killTarget(a), 2);
    EXPECT_FALSE(tweens.isActive(h1));
    EXPECT_EQ(tweens.countOf(a), 0);
    frames(10);
    expectNear(a.position(), stopped, 0.f);  // left where it was
    EXPECT_EQ(completions, 1);               // only b's tween completed
    EXPECT_FALSE(tweens.isActive(hb));
    tweens.kill(hb);  // a stale handle is a safe no-op
    EXPECT_EQ(tweens.killTarget(a), 0);
}

// Runs once with the immediate and once with the ordinary destroy. The five frames after it
// outlast both 0.3 s tweens, so a count of zero completions shows they were dropped, not finished.
// The child's tween must go too, as the child is destroyed along with its parent.
TEST_F(TweenTest, ADestroyedTargetEndsItsTweensSilently) {
    for (bool immediate : {false, true}) {
        SceneObject& o = object();
        SceneObject& child = tw.world().createObject("child", &o);
        int completions = 0;
        tweens.move(o, {1, 0, 0}, 0.3f).onComplete([&] { ++completions; });
        tweens.rotate(child, {0, 90, 0}, 0.3f).onComplete([&] { ++completions; });
        frames(1);
        if (immediate)
            tw.world().destroyImmediate(o);
        else
            tw.world().destroy(o);
        frames(5);
        EXPECT_EQ(completions, 0);
        EXPECT_EQ(tweens.activeCount(), 0u);
    }
}

TEST_F(TweenTest, TimeScaleZeroStandsStill) {
    SceneObject& o = object();
    tweens.move(o, {1, 0, 0}, 0.5f).ease(Ease::Linear);
    frames(2);
    tw.world().setTimeScale(0.f);
    frames(20);
    // 0.2 s of 0.5 s is 0.4; the twenty frames at time scale 0 add nothing, yet the tween stays
    // active and finishes once time runs again.
    EXPECT_NEAR(o.position().x, 0.4f, 1e-5f);
    EXPECT_EQ(tweens.activeCount(), 1u);
    tw.world().setTimeScale(1.f);
    frames(3);
    EXPECT_NEAR(o.position().x, 1.f, 0.f);
}

TEST_F(TweenTest, CallbacksMayStartTweensAndDestroyTheirTarget) {
    SceneObject& bill = object();
    SceneObject& picture = object();
    bool arrived = false;
    // The callback runs while the tween system is updating, so destroying the target and adding a
    // tween must both work in the middle of an update. The bill reference is dead from then on and
    // is not used again.
    tweens.move(bill, {0, 0, 3}, 0.2f).onComplete([&] {
        tw.world().destroyImmediate(bill);
        tweens.move(picture, {100, 200, 0}, 0.2f).onComplete([&] { arrived = true; });
    });
    frames(2);
    // The one active tween is the picture's, started inside the callback; the bill's has ended.
    EXPECT_EQ(tweens.activeCount(), 1u);
    frames(3);
    EXPECT_TRUE(arrived);
    expectNear(picture.position(), {100, 200, 0}, 0.f);
}

TEST_F(TweenTest, HandlesAreGenerationalSoAReusedSlotDoesNotReviveAnOldHandle) {
    SceneObject& o = object();
    TweenHandle first = tweens.move(o, {1, 0, 0}, 0.1f);
    frames(2);
    TweenHandle second = tweens.move(o, {2, 0, 0}, 1.f);
    // The finished tween's slot is taken again, so the slot number alone cannot tell the handles
    // apart; the old one must stay inactive, and killing it must leave the new tween running.
    EXPECT_EQ(first.slot, second.slot);
    EXPECT_FALSE(tweens.isActive(first));
    EXPECT_TRUE(tweens.isActive(second));
    tweens.kill(first);
    EXPECT_TRUE(tweens.isActive(second));
}

}  // namespace
}  // namespace sp
