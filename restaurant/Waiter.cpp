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

namespace sp {

void Waiter::onStart() {
    if (GameEvents* events = GameEvents::current.get()) {
        Ref<Waiter> self(this);
        events->subscribe(*this, [self] {
            if (Waiter* w = self.get()) w->CheckFoodIsDelivered();
        });
    }
    agent = Ref<NavAgent>(getComponent<NavAgent>());
    if (NavAgent* a = agent.get()) a->updateRotation = true;
    setWalking(true);
    FindAvailableTable();
}

void Waiter::setWalking(bool walking) {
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
    if (GameObject* area = gameObject().parent())
        for (Table* t : area->getComponentsInChildren<Table>()) tables.emplace_back(t);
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
                if (GameObject* spot = station->foodTakingPoint[index].get()) Go(spot->position());
        }
    }
    _table = Ref<Table>(found);
}

void Waiter::GotoTable() {
    Table* t = _table.get();
    Food* dish = collectedFood.get();
    if (t && dish && t->orderedFoodName == dish->foodName && !t->isFoodDelivered) {
        Go(t->gameObject().position());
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
            setWalking(true);
            Go(t->gameObject().position());
            _table = Ref<Table>(t);
            return;
        }
    }
    if (NavAgent* a = agent.get()) a->setStopped(true);
    setWalking(false);
    retry("FindTable");
}

void Waiter::Go(const glm::vec3& position) {
    if (NavAgent* a = agent.get()) {
        a->setDestination(position);
        a->setStopped(false);
    }
}

void Waiter::onTriggerStay(Collider& other) {
    if (!other.gameObject().compareTag("Table")) return;
    Log::info("Check");
    Table* t = other.gameObject().getComponent<Table>();
    Food* dish = collectedFood.get();
    if (!t || !dish) return;
    if (t->isCustomerSit && dish->foodName == t->orderedFoodName && !t->isFoodDelivered && _table.get() == t) {
        if (GameObject* top = t->tableTopTramsform.get()) {
            dish->PayCash(*top);
            collectedFood = nullptr;
            cancelInvoke("FindTable");
            ++RunStats::get().dishesServedWaiters;
        }
    }
}

void Waiter::CheckFoodIsDelivered() {
    Log::info("CheckDelivered" + gameObject().name());
    Table* t = _table.get();
    if (collectedFood) {
        if (t && t->isFoodDelivered) FindTable();
    } else if (!t || t->isFoodDelivered) {
        FindAvailableTable();
    }
}

}  // namespace sp
