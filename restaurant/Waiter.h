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

    /// The waiter has just picked up a dish.
    void GotoTable();
    void CheckFoodIsDelivered();
    void FindAvailableTable();
    void FindTable();
    void Go(const glm::vec3& position);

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
    }

protected:
    void onStart() override;
    void onTriggerStay(Collider& other) override;

private:
    void readTables();
    void setWalking(bool walking);
    /// Schedules one retry of method 2 s from now (a newer retry replaces an older one).
    void retry(const char* method);
};

}  // namespace sp
