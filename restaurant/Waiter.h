#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/anim/AnimationParams.h"
#include "engine/core/Component.h"

namespace sp {

class NavAgent;
class Table;
class Food;
class FoodSpawner;
class WaiterSpawner;

/// A hired waiter: picks a seated customer whose dish has not arrived, fetches that dish from its
/// counter, carries it to the table and hands it over; re-plans on every food-delivered event.
class Waiter : public Component {
public:
    Ref<NavAgent> agent;
    std::vector<Ref<Table>> tables;
    Ref<Table> _table;
    Ref<Food> collectedFood;
    Ref<FoodSpawner> _FoodSpawner;
    Ref<AnimationParams> animator;
    /// The station that hired the waiter; set by the station.
    Ref<WaiterSpawner> _WaiterSpawner;
    /// Where the waiter waits while it has nothing to do (given by its station; without one it
    /// waits where it stands).
    Ref<SceneObject> waitingSpot;

    /// The waiter has just picked up a dish.
    void GotoTable();
    void CheckFoodIsDelivered();
    void FindAvailableTable();
    void FindTable();
    void Go(const glm::vec3& position);
    /// Walks at the template's speed times factor (the staff-speed upgrade).
    void ApplySpeedFactor(float factor);

    static const MethodTable<Waiter>& methods() {
        static const MethodTable<Waiter> t{{"FindAvailableTable", &Waiter::FindAvailableTable},
                                           {"FindTable", &Waiter::FindTable}};
        return t;
    }
    void visitRefs(RefVisitor& v) override {
        v(agent);
        v(tables);
        v(_table);
        v(collectedFood);
        v(_FoodSpawner);
        v(animator);
        v(_WaiterSpawner);
        v(waitingSpot);
    }

protected:
    void onStart() override;
    void onUpdate() override;
    void onTriggerStay(Collider& other) override;

private:
    void readTables();
    void setWalking(bool walking);
    /// Schedules one retry of method 2 s from now (a newer retry replaces an older one).
    void retry(const char* method);
    /// Nothing to do: walk to the waiting spot, out of the aisles. False without a spot.
    bool GoWait();
    /// While fetching: walk in to the counter when its dish is there for the taking, otherwise
    /// wait a step back from it, outside the dish's reach.
    void approachCounter();

    enum class Errand : unsigned char { None, Fetch, Wait };
    Errand errand_ = Errand::None;
    int32_t fetchIndex_ = -1;  ///< counter being fetched from
    bool atCounter_ = false;   ///< heading for the taking point (not the spot a step back)
    bool walking_ = false;     ///< "isWalking" as last set
    float baseSpeed_ = -1.f;   ///< the agent's speed before any upgrade
};

}  // namespace sp
