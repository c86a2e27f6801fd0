#include "restaurant/BuyPoint.h"

#include <algorithm>

#include "engine/anim/ParticleEffect.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/Vibration.h"
#include "engine/physics/BoxCollider.h"
#include "engine/prefs/PrefStore.h"
#include "engine/tween/TweenSystem.h"
#include "restaurant/AdPlacements.h"
#include "restaurant/AudioManager.h"
#include "restaurant/CustomerSpawner.h"
#include "restaurant/GameManager.h"
#include "restaurant/PlayerController.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"

namespace sp {
namespace {
void setTableCollider(SceneObject* object, bool on) {
    if (!object || !object->getComponent<Table>()) return;
    if (auto* box = object->getComponent<BoxCollider>()) box->setEnabled(on);
}
}  // namespace

void BuyPoint::lookUpPlayerAndMoney() {
    if (!_PlayerController) _PlayerController = Ref<PlayerController>(world().findFirst<PlayerController>());
    if (!_GameManager) _GameManager = Ref<GameManager>(world().findFirst<GameManager>());
}

void BuyPoint::onCreated() {
    // A buy point active in the loaded scene is created in the same batch as the player and the
    // money holder, before they can be looked up: StartSpend looks again.
    lookUpPlayerAndMoney();
    fullPrice_ = purchaseAmount;
    PrefStore& store = world().prefs();
    // A saved remaining price is never trusted beyond what a game can write: above the full price
    // it is the full price, and nothing left to pay means the purchase is complete even when the
    // "Unlocked" mark is missing (paying on would drain the money into a price below zero). A text
    // where a number belongs reads as the full price.
    purchaseAmount = std::min(store.getInt(key("PurchaseAmount"), purchaseAmount), fullPrice_);
    if (store.hasKey(key("Unlocked")) || purchaseAmount <= 0) {
        completed_ = true;
        setTableCollider(objectToUnlock.get(), true);
        UnlockObject();
    }
    auto labels = object().getComponentsInChildren<WorldText>();
    moneyAmountText = labels.empty() ? Ref<WorldText>() : Ref<WorldText>(labels.front());
    if (!completed_) placeForPart();
    ShowPurchaseAmount();
}

int32_t BuyPoint::partsTotal() const {
    if (partPrice <= 0 || fullPrice_ <= 0) return 1;
    return (fullPrice_ + partPrice - 1) / partPrice;
}

int32_t BuyPoint::partsPaid() const {
    if (purchaseAmount <= 0) return partsTotal();
    if (partPrice <= 0) return 0;
    return (fullPrice_ - purchaseAmount) / partPrice;
}

int32_t BuyPoint::shownPrice() const {
    if (partPrice <= 0) return fullPrice_;
    return std::min(partPrice, fullPrice_ - partsPaid() * partPrice);
}

int32_t BuyPoint::shownRemaining() const {
    if (partPrice <= 0 || purchaseAmount <= 0) return purchaseAmount;
    return purchaseAmount - std::max(0, fullPrice_ - (partsPaid() + 1) * partPrice);
}

void BuyPoint::placeForPart() {
    if (partPrice <= 0 || partSpots.empty()) return;
    // The spots take turns: the next part always lies a few steps from the last.
    const auto index = static_cast<size_t>(std::max(0, partsPaid())) % partSpots.size();
    object().setPosition(partSpots[index]);
}

void BuyPoint::StartSpend() {
    Log::debug("StartSpend");
    lookUpPlayerAndMoney();
    if (purchaseAmount > 100) countAnimSpeed = 0.05f;
    invokeRepeating("Spend", countAnimSpeed, countAnimSpeed);
}

void BuyPoint::StopSpend() { cancelInvoke("Spend"); }

void BuyPoint::Spend() {
    Log::debug("TestSpend");
    // A tick that comes after the purchase completed (two ticks due in one long frame) does nothing.
    if (completed_) return;
    GameManager* gm = _GameManager.get();
    if (!gm || gm->collectedMoney < 1) return;
    PlayCue(world(), "BuyPoint");
    Vibration::vibrate(30);
    purchaseAmount -= 1;
    world().prefs().setInt(key("PurchaseAmount"), purchaseAmount);
    gm->LessMoney(1);
    if (purchaseAmount > 0 && partPrice > 0 && (fullPrice_ - purchaseAmount) % partPrice == 0) {
        // A part is paid: the pad moves on to the next part's spot, and the player steps onto it
        // again to pay on.
        StopSpend();
        RunStats::get().purchaseTimes.push_back(world().time().time);
        PlayCue(world(), "Unlock");
        placeForPart();
    }
    ShowPurchaseAmount();
    if (purchaseAmount > 0) return;

    completed_ = true;
    world().prefs().setString(key("Unlocked"), "True");
    recordPurchaseTimes();
    if (tableBuyPoint) {
        if (auto* pc = _PlayerController.get()) pc->SidePos();
        punchObject(true);
        UnlockObject();
        CustomerSpawner* spawner = nullptr;
        if (SceneObject* parent = object().parent()) {
            spawner = parent->getComponentInChildren<CustomerSpawner>();
            if (!spawner && parent->parent()) spawner = parent->parent()->getComponentInChildren<CustomerSpawner>();
        }
        if (spawner) spawner->SpawnCustomer();
    } else if (areaBuyPoint) {
        UnlockObject();
        if (AdPlacements* ads = AdPlacements::current()) ads->showInterstitial(1.f);
    } else if (waiterSpawnerBuyPoint) {
        if (auto* pc = _PlayerController.get()) pc->SidePos();
        punchObject(false);
        UnlockObject();
    }
    PlayCue(world(), "Unlock");
    if (SceneObject* target = objectToUnlock.get()) {
        if (auto* fx = target->getComponentInChildren<ParticleEffect>()) fx->play();
    }
}

void BuyPoint::recordPurchaseTimes() {
    RunStats& stats = RunStats::get();
    ++stats.purchases;
    const double now = world().time().time;
    stats.purchaseTimes.push_back(now);
    if (stats.firstPurchaseSeconds < 0) stats.firstPurchaseSeconds = now;
    // Only at a purchase: the buy points still open, hidden ones (inside an area not yet bought)
    // included.
    for (SceneObject* root : world().roots())
        for (BuyPoint* bp : root->getComponentsInChildren<BuyPoint>(true))
            if (!bp->completed() && !bp->object().isDestroyed()) return;
    if (stats.allBoughtSeconds < 0) stats.allBoughtSeconds = now;
}

void BuyPoint::punchObject(bool colliderOnAtEnd) {
    SceneObject* target = objectToUnlock.get();
    if (!target) return;
    TweenSystem* tw = world().system<TweenSystem>();
    if (!tw) {
        if (colliderOnAtEnd) setTableCollider(target, true);
        return;
    }
    auto tween = tw->punchScale(*target, {0.1f, 1.f, 0.1f}, animDuration, 7, 1.f);
    if (colliderOnAtEnd) {
        Ref<SceneObject> ref = target->ref();
        tween.onComplete([ref] { setTableCollider(ref.get(), true); });
    }
}

void BuyPoint::UnlockObject() {
    if (SceneObject* target = objectToUnlock.get()) target->setActive(true);
    if (TweenSystem* tw = world().system<TweenSystem>()) tw->killTarget(object());
    world().destroy(object());
}

void BuyPoint::ShowPurchaseAmount() {
    if (auto* label = moneyAmountText.get()) label->text = std::to_string(shownRemaining());
    if (auto* c = caption.get()) {
        if (partsTotal() > 1)
            c->text = title + " " + std::to_string(std::min(partsPaid() + 1, partsTotal())) + "/" + std::to_string(partsTotal());
        else if (!title.empty())
            c->text = title;
    }
}

}  // namespace sp
