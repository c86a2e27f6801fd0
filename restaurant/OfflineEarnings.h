#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiTextElement.h"
#include "restaurant/StartOrder.h"
#include "restaurant/Upgrades.h"

namespace sp {

/// What the restaurant earns while the player is away. While the game runs it keeps the wall
/// clock of the last running moment in the store ("LastPlayedAt", decimal seconds since 1970,
/// rewritten at most once a wall-clock second and committed with the frame). On the next start,
/// after at least minAwaySeconds away, the "While you were away" panel shows what the staff alone
/// earned meanwhile; COLLECT adds it, "x2" plays a rewarded ad that doubles it (with no ad ready
/// the bridge's message says so and COLLECT still works). The amount waits in the store
/// ("AwayEarnings") until it is collected, so quitting with the panel open loses nothing. A clock
/// moved backwards or a stamp in the future earns nothing; the stamp is then set to now.
class OfflineEarnings : public Component {
public:
    static constexpr int startOrder = kStartAway;
    /// Wall-clock seconds since 1970.
    using Clock = std::function<int64_t()>;
    /// Replaces the wall clock (tests); an empty clock restores the system's.
    static void setClock(Clock clock);
    static int64_t wallNow();

    /// What the staff earn in `away` seconds: each waiter brings a dish every
    /// waiterSecondsPerDish (shorter with the staff-speed upgrade), each table turns a guest every
    /// tableSecondsPerGuest, the slower of the two decides, and every guest leaves four bills of
    /// the upgraded bill value. Time away beyond the cap (2 h, raised by its upgrade) earns
    /// nothing more; no waiters, no tables or a time below minimum earn 0.
    static int32_t Amount(int waiters, int tables, const std::array<int, kUpgradeKinds>& levels, double away);
    static constexpr double kWaiterSecondsPerDish = 30.0;
    static constexpr double kTableSecondsPerGuest = 20.0;
    static constexpr double kMinAwaySeconds = 60.0;

    /// Scene data: from --away, the time away to assume instead of the stored stamp (absent: none).
    std::optional<double> awaySeconds;
    /// Scene data: the wall clock of this start, which time away is measured to (absent: the
    /// clock's own reading when the game first settles). A replay gives the recorded one.
    std::optional<int64_t> startWallClock;
    Ref<SceneObject> panel;           ///< the "While you were away" panel
    Ref<UiTextElement> amountText;    ///< "$1234"
    Ref<UiTextElement> noteText;      ///< the line under it

    /// Amount waiting to be collected.
    int32_t pending() const { return pending_; }
    /// Time away found at start (0 when it earned nothing).
    double awayFound() const { return away_; }
    void Collect();
    void CollectDouble();

    void visitRefs(RefVisitor& v) override {
        v(panel);
        v(amountText);
        v(noteText);
    }

protected:
    void onUpdate() override;
    void onPause() override;

private:
    void settle();
    void writeStamp(int64_t now);
    void close();
    /// Shows the panel unless another modal panel is open (then it is shown once that closes;
    /// the amount waits in the store meanwhile).
    void showWhenFree();
    bool settled_ = false;
    bool showPending_ = false;
    int64_t lastStamp_ = -1;
    int32_t pending_ = 0;
    double away_ = 0.0;
    std::function<void()> doubleAction_;
};

}  // namespace sp
