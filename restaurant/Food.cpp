#include "restaurant/Food.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/Vibration.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderShape.h"
#include "engine/tween/TweenSystem.h"
#include "restaurant/AudioManager.h"
#include "restaurant/Customer.h"
#include "restaurant/FoodSpawner.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/Table.h"
#include "restaurant/Waiter.h"

namespace sp {
namespace {
/// The world's tweens; scenes without them (a few tests) get instant results from the callers.
TweenSystem* tweenSystem(World& w) { return w.system<TweenSystem>(); }
}  // namespace

void Food::onStart() {
    _FoodSpawner = Ref<FoodSpawner>(getComponentInParent<FoodSpawner>());
    _PlayerManager = Ref<PlayerManager>(world().findFirst<PlayerManager>());
}

namespace {
/// Whether any enabled collider of object overlaps shape.
bool overlapsAny(const SceneObject& object, const WorldShape& shape) {
    for (const auto& c : object.components()) {
        const auto* collider = dynamic_cast<const Collider*>(c.get());
        if (collider && collider->isActiveAndEnabled() && shapesOverlap(collider->worldShape(), shape)) return true;
    }
    return false;
}
}  // namespace

void Food::NoteCarriersAlreadyInside() {
    carriersInsideAtSpawn.clear();
    const Collider* own = getComponent<Collider>();
    if (!own) return;
    const WorldShape shape = own->worldShape();
    auto note = [&](SceneObject& carrier) {
        if (carrier.compareTag("Player") && overlapsAny(carrier, shape)) carriersInsideAtSpawn.push_back(carrier.ref());
    };
    for (PlayerManager* pm : world().findAll<PlayerManager>()) note(pm->object());
    for (Waiter* w : world().findAll<Waiter>()) note(w->object());
}

bool Food::WasThereFirst(const SceneObject& carrier) {
    auto it = std::find_if(carriersInsideAtSpawn.begin(), carriersInsideAtSpawn.end(),
                           [&carrier](const Ref<SceneObject>& r) { return r.get() == &carrier; });
    if (it == carriersInsideAtSpawn.end()) return false;
    // Out of the volume by now, even if no contact report said so (the two volumes only touched
    // at the edge): the carrier's next contact is a walk-in.
    const Collider* own = getComponent<Collider>();
    if (!own || !overlapsAny(carrier, own->worldShape())) {
        carriersInsideAtSpawn.erase(it);
        return false;
    }
    return true;
}

void Food::onTriggerExit(Collider& other) {
    SceneObject* carrier = &other.object();
    std::erase_if(carriersInsideAtSpawn, [carrier](const Ref<SceneObject>& r) { return !r.alive() || r.get() == carrier; });
}

void Food::onTriggerEnter(Collider& other) {
    SceneObject& carrier = other.object();
    // A carrier the dish appeared around (a cook standing at the counter) has not walked into
    // it: the dish waits for that carrier's next visit, or for someone else.
    if (carrier.compareTag("Player") && goToPlayerBack && !WasThereFirst(carrier)) takenBy(carrier);
    if (carrier.compareTag("Table")) {
        table = Ref<Table>(carrier.getComponent<Table>());
        if (Table* t = table.get()) {
            if (Customer* c = t->_Customer.get()) {
                c->food = object().ref();
                c->Eat();
            }
        }
        startRoutine(DestroyIfNoCustomer());
    }
}

void Food::takenBy(SceneObject& carrier) {
    SceneObject* back = carrier.child(1);
    playerBack = back ? back->ref() : Ref<SceneObject>();
    targetPose = playerBack;
    Waiter* waiter = carrier.getComponent<Waiter>();
    if (waiter) {
        Table* wanted = waiter->_table.get();
        if (waiter->collectedFood || !wanted || wanted->orderedFoodName != foodName) return;
    }
    PlayerManager* player = carrier.getComponent<PlayerManager>();
    if (!player && !waiter) return;  // tagged as a carrier but cannot carry
    // A full stack takes nothing more: the dish waits for the next carrier. (A waiter carries
    // one dish, which the test above already holds to.)
    if (player && player->IsFull()) return;
    if (!back) {
        Log::error(carrier.name() + " has no back anchor (second child); the dish stays");
        return;
    }
    if (player) {
        Vibration::vibrate(30);
        PlayCue(world(), "FoodCollect");
        object().setParent(&player->object(), true);
        if (PlayerManager* pm = _PlayerManager.get()) pm->collectedFood.emplace_back(this);
        else player->collectedFood.emplace_back(this);
    } else {
        _Waiter = Ref<Waiter>(waiter);
        object().setParent(&waiter->object(), true);
        waiter->collectedFood = Ref<Food>(this);
        waiter->GotoTable();
    }
    goToPlayerBack = false;
    TweenSystem* tw = tweenSystem(world());
    if (!tw) {
        landedOnBack();
        return;
    }
    Ref<Food> self(this);
    tw->jump(object(), back->localPosition(), jumpPower, 1, paySpeed, TweenSpace::Local).onComplete([self] {
        if (Food* f = self.get()) f->landedOnBack();
    });
}

void Food::landedOnBack() {
    SceneObject* back = playerBack.get();
    if (back) {
        object().setLocalPosition(back->localPosition());
        object().setLocalRotation(glm::quat(1, 0, 0, 0));
        back->setPosition(back->position() + glm::vec3(0.f, cashYvalue, 0.f));
    }
    Log::debug("Test1");
    if (FoodSpawner* s = _FoodSpawner.get()) s->SpawnFood(foodIndex);
}

void Food::PayCash(SceneObject& targetPos) {
    if (object().parent()) object().setParent(nullptr, true);
    targetPose = targetPos.ref();
    if (TweenSystem* tw = tweenSystem(world())) tw->jump(object(), targetPos.position(), 4.f, 1, 0.4f, TweenSpace::World);
    else object().setPosition(targetPos.position());
    if (SceneObject* back = playerBack.get()) back->setPosition(back->position() - glm::vec3(0.f, cashYvalue, 0.f));
}

void Food::DownYPose() { object().setPosition(object().position() - glm::vec3(0.f, cashYvalue, 0.f)); }

Routine Food::DestroyIfNoCustomer() {
    co_await WaitSeconds{3.f};
    for (;;) {
        co_await WaitSeconds{2.f};
        Table* t = table.get();
        if (!t) co_return;
        if (!t->_Customer) {
            Log::info("handling food destroy bug");
            world().destroy(object());
            co_return;
        }
    }
}

}  // namespace sp
