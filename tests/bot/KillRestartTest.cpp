// An autoplay run killed with SIGKILL at a random moment, then the game started again on its save.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/prefs/PrefStore.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/GameManager.h"
#include "restaurant/Table.h"
#include "restaurant/UpgradePad.h"
#include "restaurant/Upgrades.h"
#include "restaurant/Waiter.h"
#include "restaurant/WaiterSpawner.h"
#include "support/GameProcess.h"

namespace sp::test {
namespace {

/// The shipped restaurant's buy points (srNo, full price) and its waiter station's number.
struct PriceCase {
    int srNo;
    int price;
};
constexpr PriceCase kBuyPoints[] = {{1, 30},     {2, 80},     {3, 150},    {4, 400},    {5, 300},
                                    {6, 2000},   {7, 1500},   {8, 2000},   {10, 15000}, {11, 9000},
                                    {12, 12000}, {13, 30000}, {14, 15000}, {15, 30000}};
constexpr int kBuyPointCount = 14;
constexpr int kMaxSrNo = 15;  // 9 is the waiter station's key prefix
constexpr int kStationBuyPoint = 3;
const std::string kStation = "9";
int fullPrice(int srNo) {
    for (const PriceCase& bp : kBuyPoints)
        if (bp.srNo == srNo) return bp.price;
    return -1;
}
/// The upgrades' store keys.
const char* const kUpgradeKeys[] = {"CookSpeed", "CookCarry", "BillValue", "WaiterSpeed", "OfflineCap"};

/// What a killed run had committed.
struct Committed {
    int money = 0;
    bool unlocked[kMaxSrNo + 1] = {};
    int remaining[kMaxSrNo + 1] = {};
    int waiters = 0;
    int upgradeLevel[kUpgradeKinds] = {};
    int upgradeLeft[kUpgradeKinds] = {};  ///< -1: no part of the next level paid
};

Committed readAndCheckStore(const std::string& path) {
    Committed c;
    PrefStore store(path);
    EXPECT_TRUE(store.movedAsidePath().empty()) << "the killed run's store was damaged";
    c.money = store.getInt("MoneyAmount", 0);
    EXPECT_GE(c.money, 0);
    for (const PriceCase& bp : kBuyPoints) {
        const std::string n = std::to_string(bp.srNo);
        c.unlocked[bp.srNo] = store.hasKey(n + "Unlocked");
        c.remaining[bp.srNo] = store.getInt(n + "PurchaseAmount", bp.price);
        EXPECT_GE(c.remaining[bp.srNo], 0) << "buy point " << n;
        EXPECT_LE(c.remaining[bp.srNo], bp.price) << "buy point " << n;
        // The last unit paid and the completion are one frame's changes: never one without the other.
        EXPECT_EQ(c.unlocked[bp.srNo], c.remaining[bp.srNo] == 0) << "buy point " << n;
    }
    for (int k = 0; k < kUpgradeKinds; ++k) {
        const std::string key = std::string("Upgrade") + kUpgradeKeys[k];
        c.upgradeLevel[k] = store.getInt(key + "Level", 0);
        c.upgradeLeft[k] = store.getInt(key + "Left", -1);
        EXPECT_GE(c.upgradeLevel[k], 0) << key;
        EXPECT_LE(c.upgradeLevel[k], 10) << key;
        EXPECT_TRUE(c.upgradeLeft[k] == -1 || c.upgradeLeft[k] > 0) << key << ": a paid level is a level, not a rest of 0";
        EXPECT_LE(c.upgradeLeft[k], 600) << key;
    }
    c.waiters = store.getInt(kStation + "WaitersCount", 0);
    EXPECT_GE(c.waiters, 0);
    if (c.waiters > 0) {
        EXPECT_TRUE(c.unlocked[kStationBuyPoint]) << "waiters hired at a station not bought";
        EXPECT_EQ(store.getInt(kStation + "WaiterSpawnerBuyAmount", 50), 50 + 50 * c.waiters);
    }
    return c;
}

/// The game started again on the save: it shows exactly what was committed.
void checkRestart(const std::string& path, const Committed& c) {
    Log::setEchoInfo(false);
    const long errorsBefore = Log::errorCount();
    GameSession::Setup setup;
    setup.savePath = path;
    setup.seed = 7;
    GameSession session(setup);
    // 10 s: long enough to bring back every saved waiter (one per 0.5 s) and for every table that
    // stands in the room to be claimed by a customer.
    World& w = session.world();
    std::set<const Table*> claimed;
    for (int f = 0; f < 600; ++f) {
        session.step(1.f / 60.f);
        for (Table* t : w.findAll<Table>())
            if (t->isFull) claimed.insert(t);
    }
    for (Table* t : w.findAll<Table>()) EXPECT_TRUE(claimed.count(t)) << t->object().name() << " got no customer";
    GameManager* gm = w.findFirst<GameManager>();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->collectedMoney, c.money);
    bool seen[kMaxSrNo + 1] = {};
    for (SceneObject* root : w.roots())
        for (BuyPoint* bp : root->getComponentsInChildren<BuyPoint>(true)) {
            if (bp->object().isDestroyed()) continue;
            ASSERT_GE(bp->srNo, 1);
            ASSERT_LE(bp->srNo, kMaxSrNo);
            ASSERT_NE(bp->srNo, 9);
            seen[bp->srNo] = true;
            SCOPED_TRACE("buy point " + std::to_string(bp->srNo));
            EXPECT_EQ(bp->completed(), c.unlocked[bp->srNo]);
            if (bp->completed()) {
                EXPECT_FALSE(bp->object().activeInHierarchy());  // bought: no pad, no price
            } else if (bp->object().activeInHierarchy()) {
                EXPECT_EQ(bp->purchaseAmount, c.remaining[bp->srNo]);
                EXPECT_GT(bp->purchaseAmount, 0);
                EXPECT_LE(bp->purchaseAmount, bp->fullPrice());
                ASSERT_NE(bp->moneyAmountText.get(), nullptr);
                EXPECT_EQ(bp->moneyAmountText->text, std::to_string(bp->shownRemaining()));  // the part on show
            } else {
                // Inside a room not bought yet: nobody could have paid anything on it.
                EXPECT_EQ(c.remaining[bp->srNo], fullPrice(bp->srNo));
            }
        }
    for (const PriceCase& bp : kBuyPoints)
        EXPECT_TRUE(seen[bp.srNo] || c.unlocked[bp.srNo]) << "buy point " << bp.srNo << " neither bought nor shown";
    // The upgrade levels are back, and so is what was paid towards the next level.
    const Upgrades* up = w.findFirst<Upgrades>();
    ASSERT_NE(up, nullptr);
    for (UpgradePad* pad : w.findAll<UpgradePad>()) {
        const int k = static_cast<int>(pad->kind);
        SCOPED_TRACE(kUpgradeKeys[k]);
        EXPECT_EQ(up->level(pad->kind), c.upgradeLevel[k]);
        EXPECT_EQ(pad->remaining(), c.upgradeLeft[k] > 0 ? c.upgradeLeft[k] : up->nextPrice(pad->kind));
    }
    // What was bought stands in the room: tables 1 and 2 from the start, 3 and 4 bought, the
    // garden room with three tables and one more to buy, the sun terrace with three tables and
    // two more to buy, the lounge and the patio with two tables each and two more to buy.
    const int tables = 2 + c.unlocked[1] + c.unlocked[2] + (c.unlocked[4] ? 3 + c.unlocked[5] : 0) +
                       (c.unlocked[6] ? 3 + c.unlocked[7] + c.unlocked[8] : 0) +
                       (c.unlocked[10] ? 2 + c.unlocked[11] + c.unlocked[12] : 0) +
                       (c.unlocked[13] ? 2 + c.unlocked[14] + c.unlocked[15] : 0);
    EXPECT_EQ(static_cast<int>(w.findAll<Table>().size()), tables);
    EXPECT_EQ(w.findAll<WaiterSpawner>().size(), c.unlocked[kStationBuyPoint] ? 1u : 0u);
    EXPECT_EQ(static_cast<int>(w.findAll<Waiter>().size()), c.waiters);
    EXPECT_EQ(Log::errorCount(), errorsBefore);
}

TEST(KillRestart, TenRandomKillsLeaveASoundSaveThatTheNextRunStartsFrom) {
    constexpr int kTrials = 10;
    TempFolder folder;
    Random random(20261223);
    std::vector<std::vector<std::string>> runs;
    std::vector<double> killAfter;
    std::vector<std::string> saves;
    for (int i = 0; i < kTrials; ++i) {
        saves.push_back(folder.file("save" + std::to_string(i) + ".db").string());
        // Longer than any kill comes: every run dies mid-way, however fast the machine plays it.
        runs.push_back({"--headless", "--autoplay", "--seconds", "100000", "--seed", std::to_string(i + 1), "--save",
                        saves.back()});
        // Anywhere from start-up to late in a half-hour game (on a fast machine).
        killAfter.push_back(static_cast<double>(random.range(0.05f, 3.0f)));
    }
    const std::vector<ProcessResult> killed = runGames(runs, killAfter);
    int kills = 0;
    for (const ProcessResult& k : killed) kills += k.killed ? 1 : 0;
    EXPECT_GE(kills, kTrials / 2) << "most runs must die mid-way for the test to mean anything";
    for (int i = 0; i < kTrials; ++i) {
        SCOPED_TRACE("trial " + std::to_string(i) + ", killed after " + std::to_string(killAfter[i]) + " s");
        EXPECT_TRUE(killed[static_cast<size_t>(i)].killed || killed[static_cast<size_t>(i)].status == 0);
        const Committed c = readAndCheckStore(saves[static_cast<size_t>(i)]);
        checkRestart(saves[static_cast<size_t>(i)], c);
        // And the game plays on from there.
        const ProcessResult next = runGame({"--headless", "--autoplay", "--seconds", "30", "--seed", "3", "--save",
                                            saves[static_cast<size_t>(i)], "--report"});
        ASSERT_EQ(next.status, 0);
        const auto r = parseReport(next.out);
        EXPECT_EQ(r.at("errors"), 0);
        EXPECT_GE(r.at("money"), 0);
        int bought = 0;
        for (int n = 1; n <= kMaxSrNo; ++n) bought += c.unlocked[n];
        EXPECT_LE(r.at("buy_points_left"), kBuyPointCount - bought);
    }
}

// A bot game, then a short game without the bot on the same save: the second run starts with
// every table the first one bought taken by a customer, every waiter back, and the money kept.
TEST(KillRestart, AShortRunAfterABotGameFillsEveryBoughtTable) {
    TempFolder folder;
    for (const char* seconds : {"400", "1800"}) {
        SCOPED_TRACE(std::string("bot game of ") + seconds + " s");
        const std::string save = folder.file(std::string("after") + seconds + ".db").string();
        const ProcessResult first =
            runGame({"--headless", "--autoplay", "--seconds", seconds, "--seed", "1", "--save", save, "--report"});
        ASSERT_EQ(first.status, 0);
        const ProcessResult second = runGame({"--headless", "--seconds", "20", "--seed", "2", "--save", save, "--report"});
        ASSERT_EQ(second.status, 0);
        const auto a = parseReport(first.out);
        const auto b = parseReport(second.out);
        EXPECT_GE(a.at("tables_active"), 3) << "the bot game bought tables";
        EXPECT_EQ(b.at("tables_active"), a.at("tables_active"));
        EXPECT_EQ(b.at("waiters"), a.at("waiters"));
        EXPECT_GE(b.at("customers_spawned"), b.at("tables_active"));
        EXPECT_GE(b.at("money"), a.at("money"));
        EXPECT_EQ(b.at("errors"), 0);
    }
}

}  // namespace
}  // namespace sp::test
