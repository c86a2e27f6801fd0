#include "scene/SceneQueries.h"

#include "engine/core/World.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/Table.h"
#include "restaurant/Waiter.h"

namespace sp {

SceneCounts countScene(World& world) {
    SceneCounts c;
    // A buy point not yet bought may be hidden inside an area that is not bought either.
    for (SceneObject* root : world.roots())
        for (BuyPoint* bp : root->getComponentsInChildren<BuyPoint>(true))
            if (!bp->completed() && !bp->object().isDestroyed()) ++c.buyPointsLeft;
    c.tablesActive = static_cast<int64_t>(world.findAll<Table>().size());
    c.waiters = static_cast<int64_t>(world.findAll<Waiter>().size());
    return c;
}

}  // namespace sp
