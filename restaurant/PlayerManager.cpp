/*
 * Turns the cook's trigger contacts into game actions and follows each collected bill until it is
 * paid. Pads start on entry and stop on exit, while a table is tried on each stay call, so an
 * order placed while the cook already stands there still gets served. A bill passes through
 * collectBill, billArrived and pictureArrived, linked by tween callbacks; the money is added in
 * the last step, or in billArrived when the HUD flight cannot be made.
 */
#include "restaurant/PlayerManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/MainCamera.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/WorldText.h"
#include "restaurant/AudioManager.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/CanvasUiManager.h"
#include "restaurant/Food.h"
#include "restaurant/GameManager.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"
#include "restaurant/UpgradePad.h"
#include "restaurant/WaiterSpawner.h"

namespace sp {
namespace {
/// The world's tweens; scenes without them (a few tests) get instant results from the callers.
TweenSystem* tweenSystem(World& w) { return w.system<TweenSystem>(); }
}  // namespace

void PlayerManager::onStart() {
    _CanvasUiManager = Ref<CanvasUiManager>(world().findFirst<CanvasUiManager>());
    _GameManager = Ref<GameManager>(world().findFirst<GameManager>());
}

// Samples the peak load once a frame and switches the label only when its state differs from
// IsFull(). With maxCarried at 5, the fifth dish shows it and serving one hides it.
void PlayerManager::onLateUpdate() {
    RunStats& stats = RunStats::get();
    stats.carriedMax = std::max(stats.carriedMax, static_cast<int64_t>(collectedFood.size()));
    SceneObject* label = maxLabel.get();
    if (!label) return;
    const bool full = IsFull();
    if (label->activeSelf() != full) label->setActive(full);
    if (!full) return;
    // Above the top of the stack: the back anchor marks where the next dish would land.
    if (SceneObject* back = object().child(1))
        label->setPosition(back->position() + glm::vec3(0.f, maxLabelLift, 0.f));
}

void PlayerManager::onTriggerEnter(Collider& other) {
    SceneObject& o = other.object();
    if (o.compareTag("BuyPoint")) {
        Log::debug("BuyPointEnter");
        if (auto* bp = o.getComponent<BuyPoint>()) bp->StartSpend();
    }
    if (o.compareTag("Money")) collectBill(o);
    if (o.compareTag("UpgradePad")) {
        if (auto* pad = o.getComponent<UpgradePad>()) pad->StartSpend();
    }
    if (o.compareTag("WaiterSpawner")) {
        if (auto* ws = o.getComponent<WaiterSpawner>()) {
            // One modal panel at a time: with the settings or the away panel open, the sheet
            // stays shut (the cook steps on the station again to open it).
            const UiElement* open = UiCanvas::activeModal(world());
            // The menu being the open modal itself does not block it; only another panel does.
            if (SceneObject* menu = ws->buyWaiterMenu.get(); menu && (!open || &open->object() == menu)) menu->setActive(true);
            ws->CheckButtonActive();
        }
    }
}

void PlayerManager::onTriggerStay(Collider& other) {
    if (other.object().compareTag("Table")) serveAt(other.object());
}

void PlayerManager::onTriggerExit(Collider& other) {
    SceneObject& o = other.object();
    if (o.compareTag("BuyPoint")) {
        if (auto* bp = o.getComponent<BuyPoint>()) bp->StopSpend();
    }
    if (o.compareTag("UpgradePad")) {
        if (auto* pad = o.getComponent<UpgradePad>()) pad->StopSpend();
    }
    if (o.compareTag("WaiterSpawner")) {
        if (auto* ws = o.getComponent<WaiterSpawner>()) {
            if (SceneObject* menu = ws->buyWaiterMenu.get()) menu->setActive(false);
        }
    }
}

// Gives a table one dish per order: isFoodDelivered, set on success, makes later stay calls return
// at once. The search runs from the top of the stack down, so of two equal dishes the upper one
// goes and fewer have to shift.
void PlayerManager::serveAt(SceneObject& tableObject) {
    Table* t = tableObject.getComponent<Table>();
    Log::debug("Check");
    if (!t || !t->isFull || t->isFoodDelivered) return;
    for (size_t i = collectedFood.size(); i-- > 0;) {
        Food* dish = collectedFood[i].get();
        if (!dish || dish->foodName != t->orderedFoodName) continue;
        SceneObject* top = t->tableTopTramsform.get();
        // Leaving before anything changes keeps the dish on the stack and the order open.
        if (!top) {
            Log::error("table " + tableObject.name() + " has no table-top anchor");
            return;
        }
        dish->PayCash(*top);
        PlayCue(world(), "FoodServe");
        t->isFoodDelivered = true;
        collectedFood.erase(collectedFood.begin() + static_cast<std::ptrdiff_t>(i));
        // After the erase, index i holds the dish that lay above the served one. Serving index 1
        // of 4 leaves three, and those now at 1 and 2 get one DownYPose each.
        for (size_t k = i; k < collectedFood.size(); ++k)
            if (Food* above = collectedFood[k].get()) above->DownYPose();
        ++RunStats::get().dishesServedPlayer;
        return;
    }
}

void PlayerManager::collectBill(SceneObject& bill) {
    // The bill exists until its flight ends, so it loses its tag first; touching it again on the
    // way would otherwise collect it twice.
    bill.setTag("Untagged");
    PlayCue(world(), "MoneyCollect");
    if (SceneObject* label = gainLabel.get()) {
        SceneObject& gain = world().instantiate(*label, bill.position() + glm::vec3(0.f, 0.6f, 0.f), glm::quat(1, 0, 0, 0));
        // At 2 the template's own text stands; a value of 3 writes "+$3".
        if (billValue != 2)
            if (auto* text = gain.getComponent<WorldText>()) text->text = "+$" + std::to_string(billValue);
    }
    TweenSystem* tw = tweenSystem(world());
    if (!tw) {
        world().destroy(bill);
        billArrived();
        return;
    }
    Ref<PlayerManager> self(this);
    Ref<SceneObject> billRef = bill.ref();
    // The flight aims at where the cook stands now and does not follow. The callback checks its
    // Refs because cook or bill may be gone when it runs.
    tw->move(bill, object().position(), cashCollectAnimDuration, TweenSpace::World).onComplete([self, billRef] {
        PlayerManager* pm = self.get();
        if (!pm) return;
        if (SceneObject* b = billRef.get()) pm->world().destroy(*b);
        pm->billArrived();
    });
}

void PlayerManager::billArrived() {
    SceneObject* tmpl = moneySprite.get();
    CanvasUiManager* hud = _CanvasUiManager.get();
    MainCamera* cam = MainCamera::findMain(world());
    TweenSystem* tw = tweenSystem(world());
    if (!tmpl || !hud || !cam || !tw) {
        // No HUD to fly to: credit the bill at once.
        if (GameManager* gm = _GameManager.get()) gm->AddMoney(billValue);
        ++RunStats::get().billsCollected;
        return;
    }
    const glm::vec3 screen = cam->worldToScreen(object().position());
    SceneObject& picture = world().instantiate(*tmpl, {screen.x, screen.y, 0.f}, glm::quat(1, 0, 0, 0),
                                              &hud->object());
    SceneObject* target = moneyUiPos.get();
    // Without a counter icon the picture tweens to its own place, so the completion still runs and
    // the money is still added.
    const glm::vec3 end = target ? target->position() : picture.position();
    Ref<PlayerManager> self(this);
    Ref<SceneObject> pictureRef = picture.ref();
    // moneySpriteAnimSpeed is passed as a duration, so a larger value means a slower flight. With
    // the defaults the two flights last 0.25 + 0.5 = 0.75 together.
    tw->move(picture, end, moneySpriteAnimSpeed, TweenSpace::World).onComplete([self, pictureRef] {
        PlayerManager* pm = self.get();
        SceneObject* p = pictureRef.get();
        if (pm && p) pm->pictureArrived(*p);
    });
}

void PlayerManager::pictureArrived(SceneObject& picture) {
    if (GameManager* gm = _GameManager.get()) gm->AddMoney(billValue);
    ++RunStats::get().billsCollected;
    Log::debug("Money");
    SceneObject* icon = moneyUiPos.get();
    TweenSystem* tw = tweenSystem(world());
    // One punch runs at a time: bills landing meanwhile are credited above but leave the icon
    // alone until the callback sets canAnimate again.
    if (canAnimate && icon && tw) {
        canAnimate = false;
        Ref<PlayerManager> self(this);
        tw->punchScale(*icon, scaleValue, moneySpriteScaleAnimDuration, moneyUiVibrate, 1.f).onComplete([self] {
            if (PlayerManager* pm = self.get()) pm->canAnimate = true;
        });
    }
    world().destroy(picture);
}

}  // namespace sp
