/*
 * Keeps the level of each upgrade kind and pushes its effects into the scene. Levels come from the
 * store at start and change in LevelUp, which saves before calling Apply; Apply works each value
 * out afresh from the levels, so it can run repeatedly without effects piling up.
 */
#include "restaurant/Upgrades.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/PrefStore.h"
#include "restaurant/PlayerController.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/RunStats.h"
#include "restaurant/Waiter.h"

namespace sp {

int32_t Upgrades::nextPrice(UpgradeKind kind) const {
    const Track& t = track(kind);
    const int l = level(kind);
    // The current level indexes the price of the one after it: with three prices, level 2 reads
    // prices[2] and level 3 gives 0.
    return l < static_cast<int>(t.prices.size()) ? t.prices[static_cast<size_t>(l)] : 0;
}

void Upgrades::onStart() {
    PrefStore& store = world().prefs();
    for (int k = 0; k < kUpgradeKinds; ++k) {
        const auto kind = static_cast<UpgradeKind>(k);
        // A level a game cannot write reads as the nearest one it can.
        levels_[static_cast<size_t>(k)] = std::clamp(store.getInt(levelKey(kind), 0), 0, maxLevel(kind));
    }
    // Runs after the loop so that every level is loaded before any effect is worked out.
    Apply();
}

void Upgrades::LevelUp(UpgradeKind kind) {
    if (isMax(kind)) return;
    int& l = levels_[static_cast<size_t>(kind)];
    l += 1;
    PrefStore& store = world().prefs();
    store.setInt(levelKey(kind), l);
    store.deleteKey(leftKey(kind));  // the next level starts at its full price
    Log::info("Upgrade " + track(kind).key + " " + std::to_string(l));
    RunStats& stats = RunStats::get();
    ++stats.upgradesBought;
    stats.purchaseTimes.push_back(world().time().time);
    Apply();
}

void Upgrades::Apply() {
    if (auto* pc = world().findFirst<PlayerController>()) {
        // The unmodified speed is captured once, at the first Apply that finds the cook. From a
        // base of 4, level 2 then gives 4.8; scaling the already raised speed would compound the
        // bonus.
        if (baseCookSpeed_ < 0.f) baseCookSpeed_ = pc->speed;
        pc->speed = baseCookSpeed_ * cookSpeedFactor(level(UpgradeKind::CookSpeed));
    }
    if (auto* pm = world().findFirst<PlayerManager>()) {
        pm->maxCarried = cookCarry(level(UpgradeKind::CookCarry));
        pm->billValue = billValue(level(UpgradeKind::BillValue));
    }
    const float waiterFactor = waiterSpeedFactor(level(UpgradeKind::WaiterSpeed));
    // Reaches just the waiters present now; one that starts later reads the level in its own
    // onStart.
    for (Waiter* w : world().findAll<Waiter>()) w->ApplySpeedFactor(waiterFactor);
    if (auto* t = hudText.get()) t->text = Summary();
}

std::string Upgrades::Summary() const {
    // Indexed by the kind's number, so the order must match UpgradeKind.
    static const char* kShort[kUpgradeKinds] = {"Speed", "Carry", "Bill", "Staff", "Away"};
    std::string s;
    for (int k = 0; k < kUpgradeKinds; ++k) {
        if (k) s += "  ";
        s += std::string(kShort[k]) + " " + std::to_string(levels_[static_cast<size_t>(k)]);
    }
    return s;
}

}  // namespace sp
