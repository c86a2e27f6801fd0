/*
 * Pays for the time between two runs from a wall-clock stamp kept in the preferences. The first
 * update settles: it reads the old stamp, replaces it, works out the earnings and adds them to any
 * sum still uncollected. Later updates renew the stamp and open the panel once no other modal is
 * in the way. The sum stays stored until it is collected, so closing the panel does not lose it.
 */
#include "restaurant/OfflineEarnings.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiElement.h"
#include "restaurant/AdPlacements.h"
#include "restaurant/GameManager.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"
#include "restaurant/WaiterSpawner.h"

namespace sp {
namespace {

// One clock shared by all instances; while it is empty, wallNow reads the system clock.
OfflineEarnings::Clock& clockSlot() {
    static OfflineEarnings::Clock clock;
    return clock;
}

constexpr const char* kStampKey = "LastPlayedAt";
constexpr const char* kPendingKey = "AwayEarnings";

/// A stamp as the game writes it: decimal digits only. Anything else reads as no stamp.
std::optional<int64_t> parseStamp(const std::string& text) {
    // At most 18 digits always fit an int64_t, so the parse cannot overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end check refuses trailing text such as "12a", and the sign check refuses "-0", which
    // would otherwise parse as 0.
    if (ec != std::errc() || p != text.data() + text.size() || v < 0 || text[0] == '-' || text[0] == '+') return std::nullopt;
    return v;
}

}  // namespace

void OfflineEarnings::setClock(Clock clock) { clockSlot() = std::move(clock); }

int64_t OfflineEarnings::wallNow() {
    if (const Clock& c = clockSlot()) return c();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int32_t OfflineEarnings::Amount(int waiters, int tables, const std::array<int, kUpgradeKinds>& levels, double away) {
    // Written as a negated comparison so that a NaN time also earns nothing.
    if (waiters <= 0 || tables <= 0 || !(away >= kMinAwaySeconds)) return 0;
    const auto at = [&](UpgradeKind k) { return levels[static_cast<size_t>(k)]; };
    const double seconds = std::min(away, Upgrades::offlineCapSeconds(at(UpgradeKind::OfflineCap)));
    const double dishes = static_cast<double>(waiters) * Upgrades::waiterSpeedFactor(at(UpgradeKind::WaiterSpeed)) /
                          kWaiterSecondsPerDish;
    const double guests = static_cast<double>(tables) / kTableSecondsPerGuest;
    // The slower side sets the pace: waiters able to bring 2 dishes a second to tables taking 1
    // guest a second earn for 1.
    const double perSecond = std::min(dishes, guests) * 4.0 * static_cast<double>(Upgrades::billValue(at(UpgradeKind::BillValue)));
    const double amount = std::floor(perSecond * seconds + 1e-6);  // 1919.9999... is 1920
    // Clamped before the cast, because converting a double beyond the int32_t range is undefined.
    return amount >= static_cast<double>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                               : static_cast<int32_t>(amount);
}

void OfflineEarnings::writeStamp(int64_t now) {
    // The clock counts whole seconds, so calls on every frame write to the store only when the
    // second changes.
    if (now == lastStamp_) return;
    lastStamp_ = now;
    world().prefs().setString(kStampKey, std::to_string(now));
}

void OfflineEarnings::settle() {
    settled_ = true;
    PrefStore& store = world().prefs();
    const int64_t now = startWallClock ? *startWallClock : wallNow();
    // Stays 0 when there is no stamp, an unreadable one or one in the future.
    double away = 0.0;
    if (awaySeconds) {
        away = *awaySeconds;
    } else if (store.hasKey(kStampKey)) {
        const std::optional<int64_t> stamp = parseStamp(store.getString(kStampKey));
        if (!stamp) {
            Log::info("away: the stored time cannot be read; it is set to now");
        } else if (*stamp > now) {
            Log::info("away: the stored time lies in the future (the clock went back); nothing earned");
        } else {
            away = static_cast<double>(now - *stamp);
        }
    }
    // Replaced only after the old stamp was read, so the next start does not count the same
    // absence again.
    writeStamp(now);

    // The staff and tables there are now (restored by the purchases and the station before).
    int waiters = 0;
    if (const WaiterSpawner* ws = world().findFirst<WaiterSpawner>())
        waiters = std::max(0, store.getInt(std::to_string(ws->srNo) + "WaitersCount", 0));
    const int tables = static_cast<int>(world().findAll<Table>().size());
    std::array<int, kUpgradeKinds> levels{};
    if (const Upgrades* up = world().findFirst<Upgrades>())
        for (int k = 0; k < kUpgradeKinds; ++k) levels[static_cast<size_t>(k)] = up->level(static_cast<UpgradeKind>(k));
    const int32_t earned = away >= kMinAwaySeconds ? Amount(waiters, tables, levels, away) : 0;
    away_ = away >= kMinAwaySeconds ? away : 0.0;
    RunStats::get().offlineEarned = earned;

    // Earnings left from earlier runs carry over: 50 uncollected plus 30 new makes 80.
    pending_ = GameManager::saturatingAdd(std::max(0, store.getInt(kPendingKey, 0)), earned);
    if (earned > 0) store.setInt(kPendingKey, pending_);
    // A long absence that earned nothing still opens the panel, for its note about waiters.
    if (away < kMinAwaySeconds && pending_ <= 0) return;
    Log::info("away " + std::to_string(static_cast<int64_t>(away)) + " s: earned " + std::to_string(earned));
    if (auto* t = amountText.get()) t->text = "$" + std::to_string(pending_);
    if (auto* n = noteText.get())
        n->text = waiters > 0 ? "Your " + std::to_string(waiters) + (waiters == 1 ? " waiter" : " waiters") + " kept serving"
                              : "Hire waiters to earn while away";
    showPending_ = true;
    showWhenFree();
}

void OfflineEarnings::showWhenFree() {
    SceneObject* p = panel.get();
    if (!p) {
        showPending_ = false;
        return;
    }
    const UiElement* open = UiCanvas::activeModal(world());
    // The request stays pending, and onUpdate tries again each frame until the other modal has
    // closed.
    if (open && &open->object() != p) return;
    p->setActive(true);
    showPending_ = false;
}

void OfflineEarnings::onUpdate() {
    if (!settled_) {
        settle();
        return;
    }
    if (showPending_) showWhenFree();
    writeStamp(wallNow());
}

void OfflineEarnings::onPause() { writeStamp(wallNow()); }

void OfflineEarnings::close() {
    showPending_ = false;
    if (SceneObject* p = panel.get()) p->setActive(false);
}

void OfflineEarnings::Collect() {
    // The money is added before the pending sum and its key are cleared; a second call then finds
    // 0 and adds nothing.
    if (pending_ > 0)
        if (GameManager* gm = world().findFirst<GameManager>()) gm->AddMoney(pending_);
    pending_ = 0;
    world().prefs().deleteKey(kPendingKey);
    close();
}

void OfflineEarnings::CollectDouble() {
    if (!doubleAction_) {
        Ref<OfflineEarnings> self(this);
        doubleAction_ = [self] {
            OfflineEarnings* o = self.get();
            // The reward may arrive after the component is gone or the sum was collected; either
            // way nothing is paid. Otherwise 80 becomes 160 and is collected at once.
            if (!o || o->pending_ <= 0) return;
            o->pending_ = GameManager::saturatingAdd(o->pending_, o->pending_);
            ++RunStats::get().rewardsPaid;
            o->Collect();
        };
    }
    // No failure callback: with no ad ready the bridge shows its message, and the panel stays
    // open for COLLECT.
    if (AdPlacements* ads = AdPlacements::current()) ads->showRewarded(doubleAction_, nullptr);
}

}  // namespace sp
