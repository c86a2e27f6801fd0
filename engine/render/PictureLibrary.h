#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace sp {

/// Pictures by name, for components that name their picture (UI images, order bubbles). Holds
/// the generated pictures from the start: "Coin", "SoundOn", "SoundOff", "JoystickRing",
/// "JoystickKnob", "HintHand", "MoneyBill", "RoundButton", "VideoMark", "ReloadArrow", every known dish by its name
/// ("Burger", ...) and its order bubble as "Order " + name. Others can be added. Main thread only.
class PictureLibrary {
public:
    /// The picture with that name, painted on first use; null for an unknown name.
    static std::shared_ptr<Texture> get(const std::string& name);
    /// Adds or replaces a picture.
    static void add(const std::string& name, std::shared_ptr<Texture> picture);
    /// Names of the built-in pictures.
    static std::vector<std::string> builtInNames();

private:
    static std::map<std::string, std::shared_ptr<Texture>>& pictures();
};

}  // namespace sp
