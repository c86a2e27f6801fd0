#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "restaurant/StartOrder.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiTextElement.h"

namespace sp {

class FoodSpawner;
class GameManager;

/// The waiter station: hires waiters (each costs 50 more than the one before), saves the count
/// and the price, and re-creates the hired waiters one every 0.5 s when the game restarts.
class WaiterSpawner : public Component {
public:
    static constexpr int startOrder = kStartWaiters;
    Ref<SceneObject> waiterPrefab;
    Ref<SceneObject> spawnPos;
    Ref<FoodSpawner> _FoodSpawner;
    int32_t srNo = 0;
    int32_t waiterIncreasePurchaseAmount = 50;
    int32_t buyAmount = 50;
    int32_t waitersCount = 0;
    int32_t tempCount = 0;
    Ref<SceneObject> buyWaiterMenu;
    Ref<UiTextElement> buyWaiterAmount;
    Ref<GameManager> _GameManager;
    Ref<UiButtonElement> buyButton;
    /// Scene data: the S shortcut works only with developer keys on.
    bool developerKeys = false;
    /// Scene data: where waiters wait while they have nothing to do, nearest to the station
    /// first, clear of aisles and chairs. Each waiter on the floor keeps one of them. A waiter
    /// restored when every spot is taken waits in the staff room: counted and saved like the
    /// others, but not on the floor, where it would only stand in the way; with every spot taken
    /// the player cannot hire more. Without spots every waiter comes onto the floor and waits
    /// where it stands.
    std::vector<Ref<SceneObject>> waitingSpots;

    /// Waiters hired since the station started that stay in the staff room.
    int32_t WaitersInStaffRoom() const { return inStaffRoom_; }
    /// True while a waiting spot is free (or the station has none): only then can the player hire.
    bool HasRoom() const { return waitingSpots.empty() || static_cast<size_t>(onFloor_) < waitingSpots.size(); }

    void SpawnWaiter();
    void CheckButtonActive();
    void ShowBuyWaiterAmount();
    void Spawn();
    void ShowAds();

    static const MethodTable<WaiterSpawner>& methods() {
        static const MethodTable<WaiterSpawner> t{{"Spawn", &WaiterSpawner::Spawn}, {"ShowAds", &WaiterSpawner::ShowAds}};
        return t;
    }
    void visitRefs(RefVisitor& v) override {
        v(waiterPrefab);
        v(spawnPos);
        v(_FoodSpawner);
        v(buyWaiterMenu);
        v(buyWaiterAmount);
        v(_GameManager);
        v(buyButton);
        v(waitingSpots);
    }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    int32_t onFloor_ = 0;
    int32_t inStaffRoom_ = 0;
    std::string key(const char* suffix) const { return std::to_string(srNo) + suffix; }
};

}  // namespace sp
