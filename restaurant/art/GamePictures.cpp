/*
 * Ties picture names to the functions that paint them. A fixed table covers the HUD, and each
 * known dish adds two more entries, its picture and its order bubble; registerAll and names walk
 * the same two sources in the same order, so a new entry in either source reaches both.
 */
#include "restaurant/art/GamePictures.h"

#include <utility>

#include "engine/render/PictureLibrary.h"
#include "restaurant/art/UiImages.h"

namespace sp {
namespace {

// The HUD pictures, each painted at its painter's default size.
const std::vector<std::pair<std::string, PictureLibrary::Painter>>& hudPictures() {
    // Built at the first call and shared afterwards, so the reference returned stays valid.
    static const std::vector<std::pair<std::string, PictureLibrary::Painter>> all = {
        {"Coin", [] { return UiImages::coin(); }},
        {"SoundOn", [] { return UiImages::soundOn(); }},
        {"SoundOff", [] { return UiImages::soundOff(); }},
        {"JoystickRing", [] { return UiImages::joystickRing(); }},
        {"JoystickKnob", [] { return UiImages::joystickKnob(); }},
        {"HintHand", [] { return UiImages::hintHand(); }},
        {"MoneyBill", [] { return UiImages::moneyBill(); }},
        {"RoundButton", [] { return UiImages::roundButton(); }},
        {"VideoMark", [] { return UiImages::videoMark(); }},
        {"ReloadArrow", [] { return UiImages::reloadArrow(); }},
        {"Gear", [] { return UiImages::gear(); }},
    };
    return all;
}

}  // namespace

void GamePictures::registerAll() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    for (const auto& [name, painter] : hudPictures()) PictureLibrary::addPainter(name, painter);
    for (const std::string& dish : UiImages::knownDishes()) {
        // The name is captured by value because the painter can run long after this loop has
        // ended.
        PictureLibrary::addPainter(dish, [dish] { return UiImages::dishPicture(dish); });
        PictureLibrary::addPainter("Order " + dish, [dish] { return UiImages::orderBubble(dish); });
    }
}

// Builds the list from the sources, not from the library, so it works before registerAll too. The
// "Order " prefix has to stay the same in both methods.
std::vector<std::string> GamePictures::names() {
    std::vector<std::string> out;
    for (const auto& [name, painter] : hudPictures()) out.push_back(name);
    for (const std::string& dish : UiImages::knownDishes()) {
        out.push_back(dish);
        out.push_back("Order " + dish);
    }
    return out;
}

}  // namespace sp
