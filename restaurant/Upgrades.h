#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/UiTextElement.h"
#include "restaurant/StartOrder.h"

namespace sp {

/// What an upgrade improves. Level 0 of every kind is the restaurant without upgrades.
enum class UpgradeKind : int { CookSpeed, CookCarry, BillValue, WaiterSpeed, OfflineCap };
constexpr int kUpgradeKinds = 5;

/// The restaurant's upgrade levels: loaded from the store when the scene starts, raised one level
/// per completed upgrade pad, saved at once under "Upgrade" + key + "Level", and applied to the
/// cook, the bills and the waiters. The effects of a level are plain functions, so the offline
/// earnings, the tests and the HUD all read the same figures.
class Upgrades : public Component {
public:
    static constexpr int startOrder = kStartUpgrades;

    /// Scene data for one kind: its key in the store, its title and the price of each level
    /// (prices[0] buys level 1); the number of prices is the highest level.
    struct Track {
        std::string key;
        std::string title;
        std::vector<int32_t> prices;
    };
    std::array<Track, kUpgradeKinds> tracks;
    /// Scene data: the HUD line that lists the levels (optional).
    Ref<UiTextElement> hudText;

    // ---- effects of a level (level 0: the game without upgrades)
    /// Multiplier of the cook's walking speed: +10 % a level.
    static float cookSpeedFactor(int level) { return 1.f + 0.1f * static_cast<float>(level); }
    /// Dishes the cook carries at once: 5, one more a level.
    static int32_t cookCarry(int level) { return 5 + level; }
    /// Money per bill: 2, one more a level.
    static int32_t billValue(int level) { return 2 + level; }
    /// Multiplier of the waiters' walking speed: +12 % a level.
    static float waiterSpeedFactor(int level) { return 1.f + 0.12f * static_cast<float>(level); }
    /// Longest time away that still earns: 2 h, one more hour a level.
    static double offlineCapSeconds(int level) { return 7200.0 + 3600.0 * static_cast<double>(level); }

    int level(UpgradeKind kind) const { return levels_[static_cast<size_t>(kind)]; }
    int maxLevel(UpgradeKind kind) const { return static_cast<int>(track(kind).prices.size()); }
    bool isMax(UpgradeKind kind) const { return level(kind) >= maxLevel(kind); }
    /// Price of the next level; 0 at the highest level.
    int32_t nextPrice(UpgradeKind kind) const;
    const Track& track(UpgradeKind kind) const { return tracks[static_cast<size_t>(kind)]; }
    /// The store key of a kind's level ("UpgradeCookSpeedLevel").
    std::string levelKey(UpgradeKind kind) const { return "Upgrade" + track(kind).key + "Level"; }
    /// The store key of the unpaid rest of a kind's next level ("UpgradeCookSpeedLeft").
    std::string leftKey(UpgradeKind kind) const { return "Upgrade" + track(kind).key + "Left"; }

    /// One level more (when not at the highest): saved, applied, counted as a purchase.
    void LevelUp(UpgradeKind kind);
    /// Applies every level to the cook, the bill value and the waiters on the floor.
    void Apply();
    /// The HUD line, e.g. "Speed 1  Carry 0  Bill 2  Staff 0  Away 0".
    std::string Summary() const;

    void visitRefs(RefVisitor& v) override { v(hudText); }

protected:
    void onStart() override;

private:
    std::array<int, kUpgradeKinds> levels_{};
    float baseCookSpeed_ = -1.f;
};

}  // namespace sp
