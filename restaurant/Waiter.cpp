#include "restaurant/Waiter.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "restaurant/Food.h"
#include "restaurant/FoodSpawner.h"
#include "restaurant/GameEvents.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"
#include "restaurant/Upgrades.h"

namespace sp {
namespace {
/// A fetching waiter this close to the taking point with nothing to take steps back.
constexpr float kNearCounter = 1.2f;
/// How far back from the taking point it waits for the next dish.
constexpr float kStepBack = 1.3f;
}  // namespace

void Waiter::onStart() {
    if (GameEvents* events = GameEvents::current.get()) {
        Ref<Waiter> self(this);
        events->subscribe(*this, [self] {
            if (Waiter* w = self.get()) w->CheckFoodIsDelivered();
        });
    }
    agent = Ref<NavAgent>(getComponent<NavAgent>());
    if (NavAgent* a = agent.get()) a->updateRotation = true;
    if (const Upgrades* up = world().findFirst<Upgrades>())
        ApplySpeedFactor(Upgrades::waiterSpeedFactor(up->level(UpgradeKind::WaiterSpeed)));
    setWalking(true);
    FindAvailableTable();
}

void Waiter::ApplySpeedFactor(float factor) {
    NavAgent* a = agent.get();
    if (!a) a = getComponent<NavAgent>();
    if (!a) return;
    if (baseSpeed_ < 0.f) baseSpeed_ = a->speed;
    a->setSpeed(baseSpeed_ * factor);
}

void Waiter::setWalking(bool walking) {
    walking_ = walking;
    if (AnimationParams* a = animator.get()) a->setBool("isWalking", walking);
}

void Waiter::retry(const char* method) {
    // Without the cancel, every failed search started by an event would add one more endless chain
    // of retries.
    cancelInvoke(method);
    invoke(method, 2.f);
}

void Waiter::readTables() {
    tables.clear();
    // The active tables in the subtree of the waiter's parent, found from the scene's tables (a
    // few) rather than by walking that subtree (the whole restaurant) at every search.
    if (SceneObject* area = object().parent())
        for (Table* t : world().findAll<Table>())
            for (SceneObject* o = &t->object(); o; o = o->parent())
                if (o == area) {
                    tables.emplace_back(t);
                    break;
                }
    const int n = static_cast<int>(tables.size());
    for (int i = 0; i < n; ++i) {
        const int j = world().random().range(i, n);
        std::swap(tables[static_cast<size_t>(i)], tables[static_cast<size_t>(j)]);
    }
}

void Waiter::FindAvailableTable() {
    readTables();
    Table* found = nullptr;
    if (!collectedFood) {
        for (auto& ref : tables) {
            Table* t = ref.get();
            if (t && !t->isFoodDelivered && t->isCustomerSit) {
                found = t;
                break;
            }
        }
    }
    if (!found) {
        setWalking(false);
        retry("FindAvailableTable");
        if (!collectedFood) GoWait();
        return;
    }
    cancelInvoke("FindAvailableTable");
    setWalking(true);
    if (FoodSpawner* station = _FoodSpawner.get()) {
        for (auto& dishRef : station->food) {
            Food* d = dishRef.get();
            if (!d || d->foodName != found->orderedFoodName || collectedFood) continue;
            const size_t index = static_cast<size_t>(d->foodIndex);
            if (index < station->foodTakingPoint.size())
                if (SceneObject* spot = station->foodTakingPoint[index].get()) {
                    Go(spot->position());
                    errand_ = Errand::Fetch;
                    fetchIndex_ = d->foodIndex;
                    atCounter_ = true;
                }
        }
    }
    _table = Ref<Table>(found);
}

bool Waiter::GoWait() {
    const bool waiting = errand_ == Errand::Wait;
    errand_ = Errand::None;
    fetchIndex_ = -1;
    SceneObject* spot = waitingSpot.get();
    if (!spot) return false;
    errand_ = Errand::Wait;
    // Already standing at the spot (a retry found nothing again): stay as it is.
    NavAgent* a = agent.get();
    if (waiting && a && a->route() == NavRoute::Arrived && glm::distance(a->destination(), spot->position()) < 1e-3f) {
        setWalking(false);
        return true;
    }
    setWalking(true);
    Go(spot->position());
    return true;
}

void Waiter::approachCounter() {
    FoodSpawner* station = _FoodSpawner.get();
    NavAgent* a = agent.get();
    if (!station || !a || collectedFood || fetchIndex_ < 0) return;
    const auto index = static_cast<size_t>(fetchIndex_);
    if (index >= station->foodTakingPoint.size() || index >= station->foodSpawnPoint.size()) return;
    SceneObject* taking = station->foodTakingPoint[index].get();
    SceneObject* counter = station->foodSpawnPoint[index].get();
    if (!taking || !counter) return;
    Food* dish = station->DishOnCounter(fetchIndex_);
    if (dish && !dish->WasThereFirst(object())) {
        if (!atCounter_) {
            atCounter_ = true;
            Go(taking->position());
        }
        return;
    }
    // Nothing to take yet (or the dish appeared around this waiter, which takes it only by
    // walking in): wait a step back, out of the dish's reach and out of the way of whoever
    // walks in.
    const glm::vec3 at = object().position();
    const glm::vec3 t = taking->position();
    glm::vec3 out(t.x - counter->position().x, 0.f, t.z - counter->position().z);
    const float len = glm::length(out);
    out = len > 1e-4f ? out / len : glm::vec3(0.f, 0.f, -1.f);
    const glm::vec2 d(at.x - t.x, at.z - t.z);
    if (atCounter_ && glm::dot(d, d) < kNearCounter * kNearCounter) {
        atCounter_ = false;
        Go(t + out * kStepBack);
    }
}

void Waiter::onUpdate() {
    if (errand_ == Errand::Fetch) {
        approachCounter();
    } else if (errand_ == Errand::Wait && walking_) {
        const NavAgent* a = agent.get();
        if (!a || a->route() == NavRoute::Arrived || a->route() == NavRoute::Failed) setWalking(false);
    }
}

void Waiter::GotoTable() {
    Table* t = _table.get();
    Food* dish = collectedFood.get();
    errand_ = Errand::None;
    fetchIndex_ = -1;
    if (t && dish && t->orderedFoodName == dish->foodName && !t->isFoodDelivered) {
        Go(t->object().position());
    } else {
        FindTable();
    }
}

void Waiter::FindTable() {
    Food* dish = collectedFood.get();
    if (!dish) {
        // A retry left over from before the hand-over: with empty hands, look for an order instead
        // of stopping again and again.
        cancelInvoke("FindTable");
        FindAvailableTable();
        return;
    }
    readTables();
    for (auto& ref : tables) {
        Table* t = ref.get();
        if (t && dish && !t->isFoodDelivered && t->isCustomerSit && t->orderedFoodName == dish->foodName) {
            cancelInvoke("FindTable");
            errand_ = Errand::None;
            fetchIndex_ = -1;
            setWalking(true);
            Go(t->object().position());
            _table = Ref<Table>(t);
            return;
        }
    }
    // No table wants the dish: wait with it at the waiting spot (or, without one, where it stands).
    if (!GoWait()) {
        if (NavAgent* a = agent.get()) a->setStopped(true);
        setWalking(false);
    }
    retry("FindTable");
}

void Waiter::Go(const glm::vec3& position) {
    if (NavAgent* a = agent.get()) {
        a->setDestination(position);
        a->setStopped(false);
    }
}

void Waiter::onTriggerStay(Collider& other) {
    if (!other.object().compareTag("Table")) return;
    Log::debug("Check");
    Table* t = other.object().getComponent<Table>();
    Food* dish = collectedFood.get();
    if (!t || !dish) return;
    if (t->isCustomerSit && dish->foodName == t->orderedFoodName && !t->isFoodDelivered && _table.get() == t) {
        if (SceneObject* top = t->tableTopTramsform.get()) {
            dish->PayCash(*top);
            collectedFood = nullptr;
            cancelInvoke("FindTable");
            ++RunStats::get().dishesServedWaiters;
        }
    }
}

void Waiter::CheckFoodIsDelivered() {
    Log::debug("CheckDelivered" + object().name());
    Table* t = _table.get();
    if (collectedFood) {
        if (t && t->isFoodDelivered) FindTable();
    } else if (!t || t->isFoodDelivered) {
        FindAvailableTable();
    }
}

}  // namespace sp
