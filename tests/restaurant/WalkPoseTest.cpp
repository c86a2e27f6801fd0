// Seen from above, a walking guest reads as one upright figure: over seeded play, every guest on
// the move (walking in, or walking out after the cheer at its table) keeps its hands below its
// shoulders and close beside its body, and its feet under it.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "app/GameSession.h"
#include "engine/anim/ProceduralAnimator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "restaurant/Customer.h"
#include "restaurant/RunStats.h"

namespace sp {
namespace {

/// The world position of the named shape under a limb pivot.
bool partOf(SceneObject* limb, const char* name, glm::vec3& at) {
    if (!limb) return false;
    for (SceneObject* c : limb->children())
        if (c->name() == name) {
            at = c->position();
            return true;
        }
    return false;
}

float across(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(WalkPose, GuestsOnTheMoveKeepTheirArmsAtTheirSidesAndTheirFeetUnderThem) {
    Log::setEcho(false);
    RunStats::get().reset();
    GameSession::Setup setup;
    setup.seed = 1;
    setup.autoplay = true;
    GameSession game(setup);
    game.input().setScreenSize({1280.f, 720.f});
    World& w = game.world();
    std::map<const Customer*, glm::vec3> last;
    int checked = 0, leaving = 0;
    for (int frame = 1; frame <= 60 * 60; ++frame) {
        game.step(1.f / 60.f);
        if (frame % 30 != 0) continue;
        std::map<const Customer*, glm::vec3> now;
        w.forEachActive<Customer>([&](Customer* c) {
            const glm::vec3 root = c->object().position();
            now[c] = root;
            auto was = last.find(c);
            // On the move for at least the last tenth of a second at its walking speed.
            if (was == last.end() || across(was->second, root) < 0.3f) return;
            if (!c->anim || !c->anim->getBool("isWalking")) return;  // just sat down at its chair
            const ProceduralAnimator* anim = c->object().getComponent<ProceduralAnimator>();
            ASSERT_NE(anim, nullptr);
            ++checked;
            if (c->anim->getBool("isVictory")) ++leaving;
            for (SceneObject* arm : {anim->leftArm.get(), anim->rightArm.get()}) {
                glm::vec3 hand;
                ASSERT_TRUE(partOf(arm, "Hand", hand));
                EXPECT_LT(hand.y - root.y, 1.f) << "at " << frame / 60.f << " s a walking guest holds a hand up";
                EXPECT_LT(across(hand, root), 0.4f) << "at " << frame / 60.f << " s a walking guest's hand reaches out";
            }
            for (SceneObject* leg : {anim->leftLeg.get(), anim->rightLeg.get()}) {
                glm::vec3 foot;
                ASSERT_TRUE(partOf(leg, "Leg", foot));
                EXPECT_LT(across(foot, root), 0.3f) << "at " << frame / 60.f << " s a walking guest's leg sprawls";
            }
        });
        last = now;
    }
    EXPECT_GT(checked, 20);
    EXPECT_GT(leaving, 5) << "guests walking out were seen";
}

}  // namespace
}  // namespace sp
