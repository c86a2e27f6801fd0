#pragma once
#include <functional>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Ref.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavSurface.h"

namespace sp {

class NavAgent;
class World;

/// The world's navigation: one walkable surface, the crowd of agents on it, and the NavAgent
/// components that follow the crowd. Add it to the world with World::addSystem (the world does
/// not own it); it gives the crowd each frame's game time in afterUpdate (the crowd steps once
/// enough time has gathered, NavCrowdSettings::stepSeconds), so a time scale of 0 freezes every
/// agent; in the frames between two steps the objects walk on at their agents' velocities.
/// Destroying the system takes it out of the current world.
class NavSystem : public EngineSystem {
public:
    /// Adds the scene's walkable floors and obstacles to a geometry list.
    using GeometrySource = std::function<void(const World&, NavGeometry&)>;

    /// The crowd's settings unless told otherwise: the defaults, stepping 20 times a second
    /// (steering, avoidance and path upkeep are most of a crowd's cost, and people walking
    /// through a room need no more than 20 of them a second).
    static NavCrowdSettings defaultCrowdSettings();

    explicit NavSystem(NavSurfaceSettings surfaceSettings = {},
                       NavCrowdSettings crowdSettings = defaultCrowdSettings());
    ~NavSystem() override;

    NavSurface& surface() { return surface_; }
    NavCrowd& crowd() { return crowd_; }

    /// Builds the surface from explicit geometry, replacing the old one (agents carry on).
    bool build(const NavGeometry& geometry);
    /// Builds the surface from the scene as it stands: every active, enabled NavFloor and
    /// NavObstacle, plus whatever the added geometry sources report.
    bool buildFromScene(const World& world);
    /// The geometry buildFromScene would use.
    NavGeometry sceneGeometry(const World& world) const;
    /// A further provider of scene geometry (for example solid colliders), asked on every
    /// buildFromScene after the markers.
    void addGeometrySource(GeometrySource source);

    /// Number of surface builds so far.
    int builds() const { return builds_; }

    // Called by NavAgent as it is enabled and disabled.
    void enlist(NavAgent& agent);
    void delist(NavAgent& agent);

    void afterUpdate(World& world) override;

private:
    NavSurface surface_;
    NavCrowd crowd_;
    std::vector<GeometrySource> sources_;
    std::vector<Ref<NavAgent>> agents_;
    bool following_ = false;  ///< the agents are following the crowd (afterUpdate's pass)
    bool emptied_ = false;    ///< agents_ holds entries emptied during the pass or gone
    int builds_ = 0;
};

}  // namespace sp
