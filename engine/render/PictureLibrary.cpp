#include "engine/render/PictureLibrary.h"

#include "engine/render/UiImages.h"

namespace sp {
namespace {

std::shared_ptr<Texture> paint(const std::string& name) {
    if (name == "Coin") return UiImages::coin();
    if (name == "SoundOn") return UiImages::soundOn();
    if (name == "SoundOff") return UiImages::soundOff();
    if (name == "JoystickRing") return UiImages::joystickRing();
    if (name == "JoystickKnob") return UiImages::joystickKnob();
    if (name == "HintHand") return UiImages::hintHand();
    if (name == "MoneyBill") return UiImages::moneyBill();
    if (name == "RoundButton") return UiImages::roundButton();
    if (name == "VideoMark") return UiImages::videoMark();
    if (name == "ReloadArrow") return UiImages::reloadArrow();
    for (const auto& dish : UiImages::knownDishes()) {
        if (name == dish) return UiImages::dishPicture(dish);
        if (name == "Order " + dish) return UiImages::orderBubble(dish);
    }
    return nullptr;
}

}  // namespace

std::map<std::string, std::shared_ptr<Texture>>& PictureLibrary::pictures() {
    static std::map<std::string, std::shared_ptr<Texture>> all;
    return all;
}

std::shared_ptr<Texture> PictureLibrary::get(const std::string& name) {
    auto& all = pictures();
    auto it = all.find(name);
    if (it != all.end()) return it->second;
    auto painted = paint(name);
    if (painted) all[name] = painted;
    return painted;
}

void PictureLibrary::add(const std::string& name, std::shared_ptr<Texture> picture) {
    pictures()[name] = std::move(picture);
}

std::vector<std::string> PictureLibrary::builtInNames() {
    std::vector<std::string> names = {"Coin",     "SoundOn",   "SoundOff",  "JoystickRing",
                                      "JoystickKnob", "HintHand", "MoneyBill", "RoundButton", "VideoMark", "ReloadArrow"};
    for (const auto& dish : UiImages::knownDishes()) {
        names.push_back(dish);
        names.push_back("Order " + dish);
    }
    return names;
}

}  // namespace sp
