#pragma once
#include <cstdint>
#include <vector>

#include "engine/anim/AnimationParams.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/WorldPicture.h"

namespace sp {

class Table;
class CustomerSpawner;
class MainCamera;
class NavAgent;

/// A walking guest: claims a random free table, walks to its chair, sits and orders; eats the dish
/// that lands on its table, celebrates, leaves a cash pile, frees the table and walks out. At the
/// exit it is replaced by a new customer.
class Customer : public Component {
public:
    std::vector<Ref<Table>> tables;
    Ref<AnimationParams> anim;
    float eatingTime = 3.f;
    Ref<NavAgent> agent;
    Ref<SceneObject> exitTransform;
    Ref<SceneObject> food;
    Ref<Table> table;
    int32_t yRotationPos = 0;
    float rotationSpeed = 0.f;
    Ref<WorldPicture> orderedFoodSprite;
    Ref<CustomerSpawner> _CustomerSpawner;
    Ref<SceneObject> moneyPrefab;

    /// Called by a dish that landed on this customer's table (it set food first).
    void Eat();
    /// A random free table of tables, or null when none is free.
    Table* CheckTableAvalable();
    bool ReachedDestinationOrGaveUp() const;
    void Sit();
    void EatingTime();
    void GotoExit();
    /// Retried every second while no table was free at start.
    void FindFreeTable();

    static const MethodTable<Customer>& methods() {
        static const MethodTable<Customer> t{{"EatingTime", &Customer::EatingTime},
                                             {"GotoExit", &Customer::GotoExit},
                                             {"FindFreeTable", &Customer::FindFreeTable}};
        return t;
    }
    void visitRefs(RefVisitor& v) override {
        v(tables);
        v(anim);
        v(agent);
        v(exitTransform);
        v(food);
        v(table);
        v(orderedFoodSprite);
        v(_CustomerSpawner);
        v(moneyPrefab);
    }

protected:
    void onStart() override;
    void onUpdate() override;
    void onTriggerEnter(Collider& other) override;

private:
    void claim(Table& t);
    /// Frees the claimed table, once.
    void releaseTable();
    bool leaving_ = false;
    bool headingOut_ = false;  ///< GotoExit has run
    bool tableFreed_ = false;
    double walkStartedAt_ = -1.0;  ///< game time the walk to the chair began; < 0 once seated

    // Per-frame work that has no effect once the customer sits still is skipped: the camera is
    // looked up once and kept; the bubble is turned again only when the camera, the bubble or its
    // parent turned; the turn towards the table stops once a step leaves the rotation as it was.
    void faceBubbleToCamera(WorldPicture& bubble);
    void turnTowardsTable();
    struct Billboard {
        glm::quat camera{1.f, 0.f, 0.f, 0.f};
        glm::quat parent{1.f, 0.f, 0.f, 0.f};
        glm::quat local{1.f, 0.f, 0.f, 0.f};
    };
    struct Turn {
        glm::quat local{1.f, 0.f, 0.f, 0.f};
        glm::quat parent{1.f, 0.f, 0.f, 0.f};
        glm::quat target{1.f, 0.f, 0.f, 0.f};
        float maxDegrees = 0.f;
    };
    Ref<MainCamera> camera_;
    Ref<SceneObject> billboarded_;  ///< the bubble object last turned, with what it was turned for
    Billboard billboard_;
    int32_t targetYaw_ = 0;  ///< yRotationPos of targetRotation_
    bool targetKnown_ = false;
    glm::quat targetRotation_{1.f, 0.f, 0.f, 0.f};
    bool turnSettled_ = false;  ///< a step with settledTurn_'s values changed nothing
    Turn settledTurn_;
};

}  // namespace sp
