// The bot and the guide ask the same goal chooser: in seeded states of the bot's game both pick
// the same goal, and the bot's pick among what its last walk over the scene found is always the
// choice a fresh walk gives.
#include <gtest/gtest.h>

#include "app/GameSession.h"
#include "bot/PlayerBot.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "restaurant/NextGoalGuide.h"

namespace sp {
namespace {

constexpr float kFrame = 1.f / 60.f;

bool same(const NextGoal& a, const NextGoal& b) {
    return a.kind == b.kind && a.object == b.object && a.at == b.at && a.place == b.place && a.reach == b.reach &&
           a.dish == b.dish;
}

TEST(GoalAgreement, TheBotAndTheGuidePickTheSameGoalInSeededStates) {
    Log::setEcho(false);
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        GameSession::Setup setup;
        setup.seed = seed;
        setup.autoplay = true;
        GameSession game(setup);
        World& w = game.world();
        PlayerBot* bot = game.bot();
        NextGoalGuide* guide = w.findFirst<NextGoalGuide>();
        ASSERT_NE(bot, nullptr);
        ASSERT_NE(guide, nullptr);
        int compared = 0, agreed = 0, kinds = 0;
        bool seen[6] = {};
        // Two minutes of play: the loop of fetching, serving, collecting and the first purchases.
        for (int frame = 1; frame <= 60 * 120; ++frame) {
            game.step(kFrame);
            // Every frame: the bot's pick equals the choice after a fresh walk over the scene.
            const NextGoal picked = bot->decide(w);
            ASSERT_TRUE(same(picked, bot->freshChoice(w))) << "frame " << frame;
            if (frame % 97 != 0) continue;
            // Now and then: the guide, asked in the same state, shows the same goal. Each keeps
            // its own current goal (a bill about as near as another stays chosen), so where the
            // bot keeps its current bill, table or dish the guide may keep another of that kind.
            guide->chooseNow();
            ++compared;
            const NextGoal& shown = guide->next();
            const bool keptOwn = picked.object == bot->target().object && shown.kind == picked.kind &&
                                 (picked.kind == GoalKind::Collect || picked.kind == GoalKind::Serve ||
                                  picked.kind == GoalKind::Fetch);
            if ((shown.object == picked.object && shown.place == picked.place && shown.kind == picked.kind) || keptOwn)
                ++agreed;
            else
                ADD_FAILURE() << "frame " << frame << ": the guide shows goal " << static_cast<int>(shown.kind)
                              << ", the bot picks " << static_cast<int>(picked.kind);
            EXPECT_EQ(guide->current().goal, guideGoalOf(shown.kind));
            if (!seen[static_cast<int>(picked.kind)]) ++kinds;
            seen[static_cast<int>(picked.kind)] = true;
        }
        EXPECT_EQ(agreed, compared);
        EXPECT_GE(kinds, 4) << "the states cover most kinds of goal";
        // The walk is redone only when something was made or switched on: far from every frame.
        EXPECT_LT(bot->scans(), 60 * 120 / 4);
    }
}

}  // namespace
}  // namespace sp
