#include "engine/nav/NavSystem.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavObstacle.h"

namespace sp {

NavCrowdSettings NavSystem::defaultCrowdSettings() {
    NavCrowdSettings settings;
    settings.stepSeconds = 1.0f / 20.0f;
    return settings;
}

NavSystem::NavSystem(NavSurfaceSettings surfaceSettings, NavCrowdSettings crowdSettings)
    : surface_(surfaceSettings), crowd_(surface_, crowdSettings) {}

NavSystem::~NavSystem() {
    // Agents still in the world must not reach a system that is gone.
    if (World* world = World::current()) world->removeSystem(this);
}

bool NavSystem::build(const NavGeometry& geometry) {
    ++builds_;
    return surface_.build(geometry);
}

NavGeometry NavSystem::sceneGeometry(const World& world) const {
    NavGeometry geometry;
    for (const NavFloor* f : world.findAll<NavFloor>()) geometry.floors.push_back(f->worldBox());
    for (const NavObstacle* o : world.findAll<NavObstacle>()) geometry.obstacles.push_back(o->worldBox());
    for (const GeometrySource& source : sources_) source(world, geometry);
    return geometry;
}

bool NavSystem::buildFromScene(const World& world) { return build(sceneGeometry(world)); }

void NavSystem::addGeometrySource(GeometrySource source) { sources_.push_back(std::move(source)); }

void NavSystem::enlist(NavAgent& agent) {
    const Ref<NavAgent> ref(&agent);
    if (std::find(agents_.begin(), agents_.end(), ref) == agents_.end()) agents_.push_back(ref);
}

void NavSystem::delist(NavAgent& agent) {
    const Ref<NavAgent> ref(&agent);
    if (following_) {
        // The pass over the list goes on by index: the entry is emptied now and dropped after it.
        for (Ref<NavAgent>& r : agents_)
            if (r == ref) {
                r = Ref<NavAgent>();
                emptied_ = true;
            }
        return;
    }
    agents_.erase(std::remove(agents_.begin(), agents_.end(), ref), agents_.end());
}

void NavSystem::afterUpdate(World& world) {
    const float dt = world.time().deltaTime;
    crowd_.update(dt);
    // The agents listed as the pass begins follow the crowd. An agent's move may enlist agents
    // (added at the end: they follow from the next frame on) or delist them (their entries are
    // emptied and dropped once the pass is over), so the list is walked by index.
    following_ = true;
    const std::size_t listed = agents_.size();
    for (std::size_t i = 0; i < listed; ++i) {
        if (NavAgent* agent = agents_[i].get()) {
            agent->followCrowd(crowd_, dt);
        } else {
            emptied_ = true;  // also a component that went away without telling (cannot normally happen)
        }
    }
    following_ = false;
    if (emptied_) {
        emptied_ = false;
        agents_.erase(std::remove_if(agents_.begin(), agents_.end(), [](const Ref<NavAgent>& r) { return !r.alive(); }),
                      agents_.end());
    }
}

}  // namespace sp
