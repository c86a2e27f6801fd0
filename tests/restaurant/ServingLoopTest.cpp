// One whole order on the shipped restaurant, played headless through the real input path: a
// finger drag steers the player to the counter of the ordered dish, to the customer's table and
// over the bills the customer leaves. Real physics, navigation and tweens; the test only reads
// the scene to decide where to steer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/core/Log.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "restaurant/CashBatch.h"
#include "restaurant/Customer.h"
#include "restaurant/Food.h"
#include "restaurant/GameManager.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/Table.h"
#include "support/FingerSteering.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

constexpr float kFrame = 1.f / 60.f;

using test::FingerSteering;
using test::flatDistance;

/// The seed decides which table is taken first and what is ordered.
class ServingLoopTest : public ::testing::TestWithParam<uint64_t> {
protected:
    void SetUp() override {
        GameSession::Setup setup;
        setup.savePath = savePath();
        setup.seed = GetParam();
        Log::setEcho(false);
        game_ = std::make_unique<GameSession>(setup);
    }
    void TearDown() override {
        game_.reset();
        std::filesystem::remove_all(dir_);
    }
    std::string savePath() const { return (dir_ / "save.db").string(); }
    World& world() { return game_->world(); }
    double now() { return world().time().time; }
    PlayerManager& pm() { return *world().findFirst<PlayerManager>(); }

    /// Runs frame() until done() holds or seconds of game time have passed; false on timeout.
    bool until(const std::function<bool()>& done, double seconds, const std::function<void()>& frame) {
        const double end = now() + seconds;
        while (!done()) {
            if (now() > end) return false;
            frame();
        }
        return true;
    }

    std::filesystem::path dir_ = test::makeTempDir();
    std::unique_ptr<GameSession> game_;
};

TEST_P(ServingLoopTest, OneWholeOrderEndsWithEightDollarsInTheStore) {
    FingerSteering finger(*game_);
    auto wait = [&] { finger.idle(); };
    GameManager& gm = *world().findFirst<GameManager>();
    ASSERT_EQ(gm.collectedMoney, 0);
    ASSERT_FALSE(game_->store().hasKey("MoneyAmount"));

    // 1. The first customer to sit orders.
    Table* table = nullptr;
    ASSERT_TRUE(until(
        [&] {
            for (Table* t : world().findAll<Table>())
                if (t->isCustomerSit && t->orderedFoodName != "None") table = t;
            return table != nullptr;
        },
        30.0, wait))
        << "nobody sat down";
    const std::string order = table->orderedFoodName;
    Ref<Customer> guest = table->_Customer;
    ASSERT_TRUE(guest);

    // 2. The player walks up to the counter of that dish and picks it up.
    Food* waiting = nullptr;
    for (Food* f : world().findAll<Food>())
        if (f->goToPlayerBack && f->foodName == order) waiting = f;
    ASSERT_NE(waiting, nullptr) << "no " << order << " on the counters";
    const glm::vec3 dishAt = waiting->object().position();
    const glm::vec3 counterFront{dishAt.x, 0.f, dishAt.z - 0.5f};
    ASSERT_TRUE(until([&] { return !pm().collectedFood.empty(); }, 20.0,
                      [&] {
                          if (finger.toward(counterFront, 0.08f)) wait();
                      }))
        << "the dish was not picked up";
    ASSERT_EQ(pm().collectedFood.front()->foodName, order);

    // 3. Into the table's trigger volume, beside the customer's chair (on the counters' side,
    //    clear of the other tables): the dish goes to the table.
    const glm::vec3 tableAt = table->object().position();
    const glm::vec3 besideChair = tableAt + glm::vec3(0.f, 0.f, 1.3f);
    ASSERT_TRUE(until([&] { return table->isFoodDelivered; }, 20.0,
                      [&] {
                          if (finger.toward(besideChair, 0.1f)) wait();
                      }))
        << "the dish was not served";
    finger.idle();
    for (auto& ref : pm().collectedFood) EXPECT_NE(ref->foodName, order) << "only one dish of the order was carried";

    // 4. The customer eats, celebrates and leaves a cash pile; the table is freed.
    CashBatch* pile = nullptr;
    ASSERT_TRUE(until(
        [&] {
            auto piles = world().findAll<CashBatch>();
            if (!piles.empty()) pile = piles.front();
            return pile != nullptr;
        },
        15.0, wait))
        << "no cash pile";
    EXPECT_FALSE(table->isFull);
    EXPECT_EQ(table->orderedFoodName, "None");
    Ref<SceneObject> pileRef = pile->object().ref();
    EXPECT_EQ(pile->object().childCount(), 4);

    // 5. The player walks over the four bills (each collectable once it has landed).
    ASSERT_TRUE(until([&] { return !pileRef.alive(); }, 20.0,
                      [&] {
                          SceneObject* nearest = nullptr;
                          const glm::vec3 at = pm().object().position();
                          for (SceneObject* bill : pileRef->children()) {
                              auto* box = bill->getComponent<BoxCollider>();
                              if (!bill->compareTag("Money") || !box || !box->enabled()) continue;
                              if (!nearest || flatDistance(at, bill->position()) < flatDistance(at, nearest->position()))
                                  nearest = bill;
                          }
                          if (!nearest || finger.toward(nearest->position(), 0.1f)) wait();
                      }))
        << "the bills were not all collected";
    finger.idle();

    // 6. Each bill's picture reaches the HUD counter: 4 x 2, shown and stored.
    ASSERT_TRUE(until([&] { return gm.collectedMoney >= 8; }, 5.0, wait));
    for (int i = 0; i < 60; ++i) finger.idle();
    EXPECT_EQ(gm.collectedMoney, 8);
    EXPECT_EQ(game_->store().getInt("MoneyAmount"), 8);
    EXPECT_TRUE(!guest || table->_Customer.get() != guest.get()) << "the customer left its table";

    // The saved total is there for the next launch.
    game_.reset();
    PrefStore reopened(savePath());
    EXPECT_EQ(reopened.getInt("MoneyAmount"), 8);
}

// Seeds 1, 2, 3 and 9: the second table with soda and with a burger, the first with pizza and
// with soda.
INSTANTIATE_TEST_SUITE_P(Seeds, ServingLoopTest, ::testing::Values(1u, 2u, 3u, 9u));

}  // namespace
}  // namespace sp
