#pragma once

namespace sp {

class World;
struct Hud;

/// The gear button under the speaker button and the settings panel it opens: sound,
/// music and vibration switches, the reload button and DONE.
void buildSettings(World& w, Hud& hud);

}  // namespace sp
