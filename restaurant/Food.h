#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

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
    Ref<SceneObject> playerBack;
    float cashYvalue = 0.6f;
    bool goToPlayerBack = true;
    Ref<PlayerManager> _PlayerManager;
    Ref<Waiter> _Waiter;
    float paySpeed = 0.3f;
    float jumpPower = 1.5f;
    Ref<SceneObject> targetPose;
    std::string foodName;
    Ref<FoodSpawner> _FoodSpawner;
    int32_t foodIndex = 0;
    Ref<Table> table;
    /// Carriers that stood in the trigger volume when the dish appeared (until they leave it).
    std::vector<Ref<SceneObject>> carriersInsideAtSpawn;

    /// Hands the dish over to a table: it jumps onto targetPos (the table-top anchor).
    void PayCash(SceneObject& targetPos);
    /// Lowers the dish by one stack step.
    void DownYPose();
    /// Remembers the carriers whose volumes already overlap the dish's trigger volume: a dish
    /// that appears around a carrier is not taken by it until it walks in again.
    void NoteCarriersAlreadyInside();
    /// True while carrier stood in the dish's trigger volume when the dish appeared and has not
    /// left it since.
    bool WasThereFirst(const SceneObject& carrier);
    Routine DestroyIfNoCustomer();

    void visitRefs(RefVisitor& v) override {
        v(playerBack);
        v(_PlayerManager);
        v(_Waiter);
        v(targetPose);
        v(_FoodSpawner);
        v(table);
        v(carriersInsideAtSpawn);
    }

protected:
    void onStart() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

private:
    void takenBy(SceneObject& carrier);
    void landedOnBack();
};

}  // namespace sp
