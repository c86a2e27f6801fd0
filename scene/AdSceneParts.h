#pragma once

namespace sp {

class World;
struct Hud;

/// The ad package's scene objects: the ad facade and the ad bridge (both survive scene reloads;
/// the copies a reload makes remove themselves), and on the HUD the reload button, the reward-cash
/// button ("+300" with a video mark) and the bridge's short message panel.
void buildAdLayer(World& w, Hud& hud);

}  // namespace sp
