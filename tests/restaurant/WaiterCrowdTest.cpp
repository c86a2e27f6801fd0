// The shipped restaurant with everything bought and many waiters saved: where idle waiters wait,
// and what a very large saved count costs.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/GameSession.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/prefs/PrefStore.h"
#include "restaurant/CustomerSpawner.h"
#include "restaurant/GameManager.h"
#include "restaurant/Table.h"
#include "restaurant/Waiter.h"
#include "restaurant/WaiterSpawner.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

constexpr float kFrame = 1.f / 60.f;

// Each case works on a save file in its own temporary directory, so nothing carries over between
// cases. The order is fixed: seed() writes the save first, and the GameSession is then built on
// the same path through setup().
class WaiterCrowd : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        dir = test::makeTempDir();
        save = (dir / "prefs.db").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void seed(int waiters) {
        // The store is local, so it is destroyed before seed() returns and no longer holds the
        // file when the session opens it. The loop writes "1Unlocked" to "5Unlocked".
        PrefStore store(save);
        for (int srNo = 1; srNo <= 5; ++srNo) store.setString(std::to_string(srNo) + "Unlocked", "True");
        store.setInt("9WaitersCount", waiters);
        store.setString("DragWindow", "shown");
    }
    GameSession::Setup setup() const {
        GameSession::Setup s;
        s.savePath = save;
        s.seed = 4;
        return s;
    }

    std::filesystem::path dir;
    std::string save;
};

float flatDistance(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// Forty waiters are hired but there are fewer spots, so the surplus has to be counted in the staff
// room. With 12 spots, for example, 12 waiters would stand on the floor and 28 would be in the
// staff room, while tempCount and the saved count both stay at 40.
TEST_F(WaiterCrowd, IdleWaitersWaitEachAtItsOwnSpotNearTheStationClearOfTablesAndChairs) {
    seed(40);
    GameSession session(setup());
    World& w = session.world();
    // No guests: nobody has anything to do.
    session.step(kFrame);
    for (CustomerSpawner* s : w.findAll<CustomerSpawner>()) w.destroy(s->object());
    session.runFor(60.0);  // 40 waiters restored in 20 s, then the walk to their spots
    WaiterSpawner* station = w.findFirst<WaiterSpawner>();
    ASSERT_NE(station, nullptr);
    const size_t spots = station->waitingSpots.size();
    ASSERT_GE(spots, 10u);
    ASSERT_LT(spots, 40u) << "this case has more waiters than spots";
    const std::vector<Waiter*> waiters = w.findAll<Waiter>();
    EXPECT_EQ(waiters.size(), spots) << "one waiter on the floor per spot";
    EXPECT_EQ(station->WaitersInStaffRoom(), 40 - static_cast<int>(spots));
    EXPECT_EQ(station->tempCount, 40);
    EXPECT_EQ(session.store().getInt("9WaitersCount"), 40) << "the staff room's waiters are hired all the same";
    // With every spot taken the hire button stays off and a hire does nothing (no money taken).
    GameManager* gm = w.findFirst<GameManager>();
    ASSERT_NE(gm, nullptr);
    // The balance is set high so that a lack of money cannot be what keeps the button off or
    // blocks the hire.
    gm->collectedMoney = 100000;
    station->CheckButtonActive();
    EXPECT_FALSE(station->buyButton.get()->interactable);
    // Calling the hire directly goes past the disabled button, so SpawnWaiter itself has to refuse
    // when no spot is free.
    station->SpawnWaiter();
    session.step(kFrame);
    EXPECT_EQ(gm->collectedMoney, 100000);
    EXPECT_EQ(session.store().getInt("9WaitersCount"), 40);
    EXPECT_EQ(w.findAll<Waiter>().size(), spots);

    const glm::vec3 stationAt = station->object().position();
    // Spots are compared by address. insert() reports false in its second value when two waiters
    // share one.
    std::set<const SceneObject*> taken;
    for (Waiter* waiter : waiters) {
        SceneObject* spot = waiter->waitingSpot.get();
        ASSERT_NE(spot, nullptr);
        EXPECT_TRUE(taken.insert(spot).second) << "every waiter has a spot of its own";
        const glm::vec3 at = waiter->object().position();
        EXPECT_LT(flatDistance(at, spot->position()), 0.3f) << waiter->object().name() << " stands at its spot";
        EXPECT_LT(flatDistance(at, stationAt), 5.f) << "near the station";
        // Being close to the spot could also be true of a waiter passing by, so the agent must
        // have come to rest as well.
        EXPECT_LT(glm::length(waiter->agent.get()->velocity()), 0.05f);
        for (Table* t : w.findAll<Table>()) {
            // Outside the table's trigger volume (2.7 m square) and well away from its chair.
            const glm::vec3 c = t->object().position();
            // Half of 2.7 is 1.35, and 0.4 m of clearance makes 1.75 m from the table's centre.
            // Being that far out along one axis is enough to be outside the square, hence the
            // "or".
            EXPECT_TRUE(std::abs(at.x - c.x) > 1.35f + 0.4f || std::abs(at.z - c.z) > 1.35f + 0.4f) << t->object().name();
            EXPECT_GT(flatDistance(at, t->chairTransform.get()->position()), 1.5f) << t->object().name();
        }
    }
}

TEST_F(WaiterCrowd, AHugeSavedCountKeepsRestoringTwoWaitersASecondAndTheSceneStaysTheSameSize) {
    seed(100000);
    GameSession session(setup());
    World& w = session.world();
    session.runFor(150.0);
    WaiterSpawner* station = w.findFirst<WaiterSpawner>();
    ASSERT_NE(station, nullptr);
    // At one waiter per 0.5 s, 150 s bring back about 300. The tolerance of 2 leaves room for the
    // start-up frames.
    const int32_t restoredAt150 = station->tempCount;
    EXPECT_NEAR(restoredAt150, 300, 2) << "one every 0.5 s";
    const size_t onFloor = w.findAll<Waiter>().size();
    EXPECT_EQ(onFloor, station->waitingSpots.size());
    session.runFor(300.0);
    EXPECT_NEAR(station->tempCount, restoredAt150 + 300, 1) << "the restore keeps its pace: no cap";
    EXPECT_EQ(station->waitersCount, 100000);
    EXPECT_EQ(session.store().getInt("9WaitersCount"), 100000);
    EXPECT_EQ(w.findAll<Waiter>().size(), onFloor);
    // tempCount covers waiters on the floor and in the staff room alike, so the staff room holds
    // whatever exceeds the floor.
    EXPECT_EQ(station->WaitersInStaffRoom(), station->tempCount - static_cast<int32_t>(onFloor));
}

}  // namespace
}  // namespace sp
