#include "restaurant/NavMeshBakeEditor.h"

#include <string>

#include "engine/core/World.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/Table.h"

namespace sp {

void NavMeshBakeEditor::onStart() {
    if (!navMeshSurface) navMeshSurface = world().system<NavSystem>();
    // 1. Every purchasable object present, no buy point. A buy point already restored as complete
    //    keeps its object: the pass must not hide a purchase again.
    for (auto& ref : buyPoints) {
        BuyPoint* bp = ref.get();
        if (!bp) continue;
        if (SceneObject* target = bp->objectToUnlock.get()) target->setActive(true);
        if (!bp->completed()) bp->object().setActive(false);
    }
    // 2. The surfaces, built once; later purchases need no rebuild.
    if (navMeshSurface) navMeshSurface->buildFromScene(world());
    if (navMeshSurface1 && navMeshSurface1 != navMeshSurface) navMeshSurface1->buildFromScene(world());
    // 3. Hide what is not bought yet, show and number the buy points.
    for (auto& ref : buyPoints) {
        BuyPoint* bp = ref.get();
        if (!bp) {
            i += 1;  // an empty slot keeps its number free (another component's key prefix)
            continue;
        }
        SceneObject* target = bp->objectToUnlock.get();
        if (!bp->completed()) {
            if (target && target->getComponent<Table>())
                if (auto* box = target->getComponent<BoxCollider>()) box->setEnabled(false);
            if (target) target->setActive(false);
            bp->object().setActive(true);  // a first activation runs the buy point's creation step here
        }
        // The creation step may have found the purchase complete (saved in an earlier run).
        if (bp->completed() && target) target->setActive(true);
        bp->object().setName("BuyPoint " + std::to_string(i));
        i += 1;
        bp->srNo = i;
    }
}

}  // namespace sp
