#include "app/SceneQueries.h"

#include "engine/core/World.h"

namespace sp {

SceneCounts countScene(World& /*world*/) {
    SceneCounts c;
    // Tables, buy points and waiters are counted here once those components exist.
    return c;
}

}  // namespace sp
