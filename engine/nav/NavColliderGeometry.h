#pragma once
#include "engine/nav/NavSurface.h"

namespace sp {

class World;

/// A scene geometry source for NavSystem::addGeometrySource: every solid (non-trigger) box
/// collider that is switched on, on an active object, becomes an obstacle. Objects that carry a
/// NavFloor or NavObstacle marker are left to their marker, so a floor's own collider does not
/// carve the floor. Round colliders (spheres, capsules: characters) are not obstacles.
void addSolidBoxColliders(const World& world, NavGeometry& geometry);

}  // namespace sp
