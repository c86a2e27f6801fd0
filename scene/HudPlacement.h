#pragma once

namespace sp {

class World;
struct Hud;
class AreaProgress;

/// Where the HUD's lines go: the room's progress line, the upgrade levels and the "+300" button
/// take the first place free of what the player has to see: the progress line under the money
/// counter or above the banner, the levels under it (hidden otherwise: each pad's caption shows
/// its level), the button top left or at either side edge. The progress line's
/// stand-in, a small bar inside the money counter's bottom edge, shows while it has no place.
void placeHudLines(World& w, Hud& hud, AreaProgress& rooms);

}  // namespace sp
