#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/GameSession.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/UiButtonElement.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/GameManager.h"
#include "restaurant/WaiterSpawner.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

constexpr float kFrame = 1.f / 60.f;

GameSession::Setup setup(const std::optional<std::string>& save, uint64_t seed) {
    GameSession::Setup s;
    s.savePath = save;
    s.seed = seed;
    return s;
}
constexpr int32_t kStartMoney = 3000;
constexpr int kMaxWaiters = 6;
// The garden room's buy point: fourth in numbering order (srNo 4), priced above 100.
constexpr const char* kPadName = "BuyPoint 3";
constexpr const char* kPadKey = "4";

struct Pad {
    int32_t fullPrice = 0;
    glm::vec3 position{0.f};
};

/// Reads the pad's full price and place off the shipped scene (an in-memory store).
Pad readPad() {
    GameSession session(setup(std::nullopt, 1));
    session.step(kFrame);
    Pad pad;
    if (SceneObject* o = session.world().findObject(kPadName))
        if (BuyPoint* bp = o->getComponent<BuyPoint>()) {
            pad.fullPrice = bp->fullPrice();
            pad.position = o->position();
        }
    return pad;
}

/// The child: the game on the save file, the player put on the pad, a waiter hired every 20
/// frames while money allows. Once spending runs it writes one byte to ready after every frame,
/// and plays on until it is killed.
[[noreturn]] void playUntilKilled(const std::string& save, uint64_t seed, const Pad& pad, int ready) {
    GameSession session(setup(save, seed));
    session.step(kFrame);
    SceneObject* player = session.world().findObject("Player");
    GameManager* gm = session.world().findFirst<GameManager>();
    WaiterSpawner* station = session.world().findFirst<WaiterSpawner>();
    if (!player || !gm || !station) _exit(3);
    player->setPosition(pad.position);
    for (int64_t frame = 0; frame < 1'000'000; ++frame) {
        session.step(kFrame);
        if (frame % 20 == 0 && station->waitersCount < kMaxWaiters && gm->collectedMoney >= station->buyAmount)
            if (UiButtonElement* b = station->buyButton.get()) b->onClick();
        if (frame >= 2) {
            const char byte = 1;
            if (::write(ready, &byte, 1) != 1) _exit(4);
        }
    }
    _exit(5);
}

struct Saved {
    int32_t money = 0;
    int32_t remaining = 0;
    bool unlocked = false;
    int32_t waiters = 0;
    int32_t price = 0;
    std::string movedAside;
};

Saved readStore(const std::string& save, const Pad& pad) {
    PrefStore store(save);
    Saved s;
    s.money = store.getInt("MoneyAmount", -1);
    s.remaining = store.getInt(std::string(kPadKey) + "PurchaseAmount", pad.fullPrice);
    s.unlocked = store.hasKey(std::string(kPadKey) + "Unlocked");
    s.waiters = store.getInt("9WaitersCount", 0);
    s.price = store.getInt("9WaiterSpawnerBuyAmount", 50);
    s.movedAside = store.movedAsidePath();
    return s;
}

// A child spends into a buy point (and hires waiters) and is killed with SIGKILL at seeded random
// moments; after every kill the saved state adds up: the money gone is exactly the part of the
// price paid plus the waiters hired, and the next run continues from it.
TEST(BuyPointKill, RemainingPricePlusMoneyPaidInIsTheFullPriceAfterEveryKill) {
    Log::setEcho(false);
    const Pad pad = readPad();
    ASSERT_GT(pad.fullPrice, 100);
    const std::filesystem::path dir = test::makeTempDir();
    const std::string save = (dir / "prefs.db").string();
    {
        PrefStore seed(save);
        seed.setInt("MoneyAmount", kStartMoney);
        seed.setString("3Unlocked", "True");  // the waiter station, bought earlier
    }

    Random rng(20240611);
    int midSpendKills = 0;
    int32_t lastRemaining = pad.fullPrice;
    Saved s;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            playUntilKilled(save, static_cast<uint64_t>(round + 1), pad, fds[1]);
        }
        ::close(fds[1]);
        // The kill comes after a seeded number of the child's frames (up to 5 s of game time), not
        // of wall time, so a slow machine (or a sanitizer build) sees the same spread of moments;
        // the child keeps running while the parent reads, so the kill still lands anywhere in a frame.
        const int frames = rng.range(1, 300);
        bool ready = true;
        for (int seen = 0; seen < frames && ready;) {
            char buf[256];
            const ssize_t want = std::min<ssize_t>(static_cast<ssize_t>(sizeof buf), frames - seen);
            const ssize_t got = ::read(fds[0], buf, static_cast<size_t>(want));
            if (got <= 0) ready = false;
            else seen += static_cast<int>(got);
        }
        ::kill(child, SIGKILL);
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(ready) << "the child ended early, status " << status;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        s = readStore(save, pad);
        EXPECT_EQ(s.movedAside, "") << "the store survived the kill intact";
        const int64_t k = s.waiters;
        const int64_t hires = 25 * k * (k + 1);
        const int64_t paidIn = static_cast<int64_t>(kStartMoney) - s.money - hires;
        EXPECT_EQ(s.remaining + paidIn, pad.fullPrice) << "money " << s.money << ", remaining " << s.remaining;
        EXPECT_EQ(s.price, 50 * (k + 1));
        EXPECT_GE(s.remaining, 0);
        EXPECT_LE(s.remaining, lastRemaining) << "a restart continues where the last run stopped";
        EXPECT_EQ(s.unlocked, s.remaining == 0);
        if (s.remaining > 0 && s.remaining < lastRemaining) ++midSpendKills;
        lastRemaining = s.remaining;
        if (::testing::Test::HasFailure() || s.unlocked) break;
    }
    EXPECT_TRUE(s.unlocked) << "the purchase completes across the restarts";
    EXPECT_GE(midSpendKills, 3);
    EXPECT_GE(s.waiters, 1);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sp
