#pragma once
#include "restaurant/CameraBounds.h"

namespace sp {

class SceneBuilder;
class SceneObject;

/// What the shipped restaurant's camera may show: the ground from the street's hedge to the
/// back wall and from the left wall to the right one, and the upper facade above the back wall.
CameraBounds restaurantCameraBounds();
/// The upper facade standing on the back wall (windows, a cornice): it closes the view at the
/// top of the screen where the ground ends. Only looks: no collider, nothing walks there.
void buildBackdrop(SceneBuilder& b, SceneObject& root);
/// The restaurant's front edge along the awning: a row of solid balls that stop the cook (and
/// nothing else: guests and waiters do not meet them, and round colliders carve no walkways), so
/// the cook stays inside while guests still come in from the street.
void buildStreetEdge(SceneBuilder& b, SceneObject& root);

}  // namespace sp
