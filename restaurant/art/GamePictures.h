#pragma once
#include <string>
#include <vector>

namespace sp {

/// The game's HUD and dish pictures in the engine's picture library: "Coin", "SoundOn",
/// "SoundOff", "JoystickRing", "JoystickKnob", "HintHand", "MoneyBill", "RoundButton",
/// "VideoMark", "ReloadArrow", every known dish by its name ("Burger", ...) and its order bubble
/// as "Order " + name. Each is painted by UiImages when first asked for.
class GamePictures {
public:
    /// Registers every picture; the first call in a process does it, later calls do nothing.
    static void registerAll();
    /// The names registerAll gives pictures to.
    static std::vector<std::string> names();
};

}  // namespace sp
