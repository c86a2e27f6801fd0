#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace sp {

class PlayerManager;
class Waiter;
class FoodSpawner;
class Table;

/// A dish: waits on its counter until a carrier walks into it, jumps onto the carrier's back
/// stack, and is handed over to a table with PayCash. A dish left on a table where nobody sits
/// is cleared away by the routine "DestroyIfNoCustomer".
class Food : public Component {
public:
    Ref<GameObject> playerBack;
    float cashYvalue = 0.6f;
    bool goToPlayerBack = true;
    Ref<PlayerManager> _PlayerManager;
    Ref<Waiter> _Waiter;
    float paySpeed = 0.3f;
    float jumpPower = 1.5f;
    Ref<GameObject> targetPose;
    std::string foodName;
    Ref<FoodSpawner> _FoodSpawner;
    int32_t foodIndex = 0;
    Ref<Table> table;

    /// Hands the dish over to a table: it jumps onto targetPos (the table-top anchor).
    void PayCash(GameObject& targetPos);
    /// Lowers the dish by one stack step.
    void DownYPose();
    Routine DestroyIfNoCustomer();

    void visitRefs(RefVisitor& v) override {
        v(playerBack);
        v(_PlayerManager);
        v(_Waiter);
        v(targetPose);
        v(_FoodSpawner);
        v(table);
    }

protected:
    void onStart() override;
    void onTriggerEnter(Collider& other) override;

private:
    void takenBy(GameObject& carrier);
    void landedOnBack();
};

}  // namespace sp
