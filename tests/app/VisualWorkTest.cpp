// The work only the eye sees (character poses, the guide's trail and marker, the order bubbles'
// facing, the canvas's layout) is skipped when nothing is shown; the game played is the same.
#include <gtest/gtest.h>

#include <string>

#include "app/GameSession.h"
#include "bot/RunReport.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiCanvas.h"
#include "restaurant/NextGoalGuide.h"

namespace sp::test {
namespace {

struct Played {
    std::string report;
    int layouts = 0;
    int64_t guideGoal = -1;
};

Played play(uint64_t seed, double seconds, bool adsAtStart, bool visuals) {
    Log::setEchoInfo(false);
    GameSession::Setup setup;
    setup.seed = seed;
    setup.autoplay = true;
    setup.ads.startWithoutBackend = adsAtStart;
    setup.visuals = visuals;
    GameSession session(setup);
    session.runFor(seconds);
    Played p;
    // The run's wall time is the one figure that may differ.
    p.report = RunReport::collect(session.world(), 0.0, seed).toJson();
    if (const UiCanvas* canvas = session.world().findFirst<UiCanvas>()) p.layouts = canvas->layoutCount();
    if (const NextGoalGuide* guide = session.world().findFirst<NextGoalGuide>())
        p.guideGoal = static_cast<int64_t>(guide->current().goal);
    return p;
}

TEST(VisualWork, TheSameSeedPlaysTheSameGameWithVisualWorkOnAndOff) {
    // Long enough for purchases, hired waiters (the hire sheet's button is tapped through the
    // canvas) and, with the ads started at once, the "+300" button and closed ads.
    const struct {
        uint64_t seed;
        double seconds;
        bool adsAtStart;
    } cases[] = {{1, 600.0, false}, {3, 700.0, true}};
    for (const auto& c : cases) {
        const Played shown = play(c.seed, c.seconds, c.adsAtStart, true);
        const Played unseen = play(c.seed, c.seconds, c.adsAtStart, false);
        EXPECT_EQ(shown.report, unseen.report) << "seed " << c.seed;
        EXPECT_EQ(shown.report.find("\"waiters\": 0,"), std::string::npos) << "someone was hired: " << shown.report;
        // The skipped work really was skipped: the guide never chose, the canvas was laid out
        // only when the bot read it or pressed on it.
        EXPECT_EQ(unseen.guideGoal, static_cast<int64_t>(GuideGoal::None));
        EXPECT_NE(shown.guideGoal, -1);
        EXPECT_LT(unseen.layouts, shown.layouts) << "seed " << c.seed;
    }
}

}  // namespace
}  // namespace sp::test
