// The cook keeps out of seated guests and their chairs: a step into such a seat is pushed out
// along the floor (walls still hold), and the bot serving the restaurant never stands in an
// occupied seat for more than the few frames after its guest sat down.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "app/GameSession.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "restaurant/PlayerController.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"

namespace sp {
namespace {

float flatDistanceToSeat(const glm::vec3& at, const Table& t) {
    const glm::vec3 seat = t.chairTransform->position();
    return glm::length(glm::vec2(at.x - seat.x, at.z - seat.z));
}

// The push for a cook at a few places around a seat of the shipped restaurant: none at an empty
// chair or outside the clearance, out to exactly the clearance inside it, to the front when
// right over the seat.
TEST(SeatClearance, APlaceInsideASeatIsPushedOutToItsEdge) {
    Log::setEcho(false);
    GameSession::Setup setup;
    GameSession game(setup);
    World& w = game.world();
    game.step(1.f / 60.f);
    const PlayerController& pc = *w.findFirst<PlayerController>();
    Table* table = nullptr;
    for (Table* t : w.findAll<Table>())
        if (t->object().name() == "Table 1") table = t;
    ASSERT_NE(table, nullptr);
    const glm::vec3 seat = table->chairTransform->position();
    struct Case {
        const char* what;
        bool seated;
        glm::vec2 from;  // from the chair's place
        float clearance;
    } cases[] = {
        {"empty chair: open (its guest's bills lie round it)", false, {0.f, 0.f}, 0.f},
        {"empty chair, on its edge", false, {0.f, 0.3f}, 0.f},
        {"seated guest, beside", true, {0.5f, 0.2f}, pc.seatClearance},
        {"seated guest, behind", true, {0.f, 0.4f}, pc.seatClearance},
        {"seated guest, right over the seat", true, {0.f, 0.f}, pc.seatClearance},
        {"seated guest, clear of it", true, {1.f, 0.f}, pc.seatClearance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table->isCustomerSit = c.seated;
        const glm::vec3 at = seat + glm::vec3(c.from.x, 0.f, c.from.y);
        const glm::vec3 push = pc.seatPushOut(at);
        EXPECT_EQ(push.y, 0.f);
        const float before = glm::length(c.from);
        const glm::vec3 after = at + push;
        if (before >= c.clearance) {
            EXPECT_EQ(push, glm::vec3(0.f));
        } else {
            EXPECT_NEAR(flatDistanceToSeat(after, *table), c.clearance, 1e-4f);
            if (before < 1e-4f) {
                EXPECT_LT(push.z, 0.f) << "over the seat: out to the front, where the table is served";
            } else {
                EXPECT_GT(glm::dot(glm::vec2(push.x, push.z), c.from), 0.f) << "straight out";
            }
        }
    }
    table->isCustomerSit = false;
}

TEST(SeatClearance, TheBotServingNeverStandsInAnOccupiedSeat) {
    Log::setEcho(false);
    for (uint64_t seed : {1u, 2u}) {
        RunStats::get().reset();
        GameSession::Setup setup;
        setup.seed = seed;
        setup.autoplay = true;
        GameSession game(setup);
        World& w = game.world();
        const PlayerController& pc = *w.findFirst<PlayerController>();
        const SceneObject& cook = w.findFirst<PlayerManager>()->object();
        std::map<const Table*, int> inside;  // frames in a row the cook stood in each seat
        int worst = 0, served = 0, total = 0;
        for (int frame = 0; frame < 60 * 240; ++frame) {
            game.step(1.f / 60.f);
            for (Table* t : w.findAll<Table>()) {
                if (!t->isCustomerSit || !t->chairTransform) {
                    inside[t] = 0;
                    continue;
                }
                const bool in = flatDistanceToSeat(cook.position(), *t) < pc.seatClearance - 0.02f;
                inside[t] = in ? inside[t] + 1 : 0;
                total += in ? 1 : 0;
                worst = std::max(worst, inside[t]);
            }
        }
        served = RunStats::get().customersServed;
        // A guest may sit down where the cook stands: the cook is out within a few frames.
        EXPECT_LE(worst, 4) << "seed " << seed << ": the cook stood in a seated guest's chair for " << worst << " frames";
        std::printf("seed %d: in a seated guest's chair %d frames of %d, at most %d in a row\n", static_cast<int>(seed), total, 60 * 240, worst);
        EXPECT_GT(served, 10) << "seed " << seed << ": the bot hardly served";
    }
}

}  // namespace
}  // namespace sp
