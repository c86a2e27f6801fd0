/*
 * Obstacle boxes go through the floors' conversion, so both follow identical placement rules.
 */
#include "engine/nav/NavObstacle.h"

#include "engine/nav/NavFloor.h"

namespace sp {

NavBox NavObstacle::worldBox() const { return navBoxOnObject(object(), size, center); }

}  // namespace sp
