#include "restaurant/WaiterSpawner.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "restaurant/AdPlacements.h"
#include "restaurant/AudioManager.h"
#include "restaurant/FoodSpawner.h"
#include "restaurant/GameManager.h"
#include "restaurant/RunStats.h"
#include "restaurant/Waiter.h"

namespace sp {

void WaiterSpawner::onStart() {
    _GameManager = Ref<GameManager>(world().findFirst<GameManager>());
    const int32_t firstPrice = buyAmount;
    buyAmount = world().prefs().getInt(key("WaiterSpawnerBuyAmount"), buyAmount);
    waitersCount = world().prefs().getInt(key("WaitersCount"), 0);
    // Saved values a game cannot write are read as the nearest sound state: no negative count, and
    // a price that is not positive is the one the count implies (the k-th hire costs k steps).
    if (waitersCount < 0) waitersCount = 0;
    if (buyAmount <= 0)
        buyAmount = GameManager::saturatingAdd(firstPrice, static_cast<int64_t>(waiterIncreasePurchaseAmount) * waitersCount);
    Log::debug(std::to_string(waitersCount) + "waitersCount");
    if (tempCount < waitersCount) {
        invokeRepeating("Spawn", 0.5f, 0.5f);
        Log::debug("testWaiter");
    }
}

void WaiterSpawner::onUpdate() {
    if (developerKeys && world().input().keyDown(Key::S)) SpawnWaiter();
}

void WaiterSpawner::Spawn() {
    tempCount += 1;
    if (tempCount == waitersCount) cancelInvoke("Spawn");
    SceneObject* prefab = waiterPrefab.get();
    if (!prefab) {
        Log::error("waiter station has no waiter template");
        return;
    }
    SceneObject* spot = nullptr;
    if (!waitingSpots.empty()) {
        if (static_cast<size_t>(onFloor_) >= waitingSpots.size()) {
            // The floor is full: the new waiter stays in the staff room and costs nothing per frame.
            ++inStaffRoom_;
            return;
        }
        spot = waitingSpots[static_cast<size_t>(onFloor_)].get();
    }
    ++onFloor_;
    SceneObject* at = spawnPos.get();
    SceneObject& copy = world().instantiate(*prefab, at ? at->position() : object().position(),
                                           at ? at->rotation() : glm::quat(1, 0, 0, 0), object().parent());
    if (auto* w = copy.getComponent<Waiter>()) {
        w->_FoodSpawner = _FoodSpawner;
        w->_WaiterSpawner = Ref<WaiterSpawner>(this);
        if (spot) w->waitingSpot = spot->ref();
    }
}

void WaiterSpawner::SpawnWaiter() {
    GameManager* gm = _GameManager.get();
    // A full floor takes no new hire: the money would buy a waiter the player never sees.
    if (!gm || gm->collectedMoney < buyAmount || !HasRoom()) return;
    PlayCue(world(), "WaiterSpawned");
    Spawn();
    gm->LessMoney(buyAmount);
    buyAmount = GameManager::saturatingAdd(buyAmount, waiterIncreasePurchaseAmount);
    world().prefs().setInt(key("WaiterSpawnerBuyAmount"), buyAmount);
    waitersCount = GameManager::saturatingAdd(waitersCount, 1);
    world().prefs().setInt(key("WaitersCount"), waitersCount);
    Log::debug(std::to_string(waitersCount) + "waitersCountplus");
    RunStats::get().purchaseTimes.push_back(world().time().time);
    ShowBuyWaiterAmount();
    CheckButtonActive();
    invoke("ShowAds", 1.f);
}

void WaiterSpawner::ShowAds() {
    if (AdPlacements* ads = AdPlacements::current()) ads->showInterstitial(0.f);
}

void WaiterSpawner::CheckButtonActive() {
    ShowBuyWaiterAmount();
    GameManager* gm = _GameManager.get();
    if (UiButtonElement* b = buyButton.get()) b->interactable = gm && gm->collectedMoney >= buyAmount && HasRoom();
}

void WaiterSpawner::ShowBuyWaiterAmount() {
    if (UiTextElement* t = buyWaiterAmount.get()) t->text = std::to_string(buyAmount);
}

}  // namespace sp
