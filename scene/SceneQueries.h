#pragma once
#include <cstdint>

namespace sp {

class World;

/// Figures read off the scene as it stands (for the run report and the player bot).
struct SceneCounts {
    int64_t buyPointsLeft = 0;  ///< buy points not yet bought
    int64_t tablesActive = 0;
    int64_t waiters = 0;
};

SceneCounts countScene(World& world);

}  // namespace sp
