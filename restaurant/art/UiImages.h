#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace sp {

/// Pictures for the HUD and the order bubbles, painted at start (no image files). Each call
/// paints a new texture with a transparent background.
class UiImages {
public:
    static std::shared_ptr<Texture> coin(int size = 128);
    /// Speaker with sound waves.
    static std::shared_ptr<Texture> soundOn(int size = 128);
    /// Speaker with a cross.
    static std::shared_ptr<Texture> soundOff(int size = 128);
    /// Outer ring of the floating joystick.
    static std::shared_ptr<Texture> joystickRing(int size = 256);
    /// Knob of the floating joystick.
    static std::shared_ptr<Texture> joystickKnob(int size = 128);
    /// A pointing hand for the drag hint.
    static std::shared_ptr<Texture> hintHand(int size = 128);
    /// A green bank note (money pictures and the bills of cash piles).
    static std::shared_ptr<Texture> moneyBill(int size = 128);
    /// A white speech bubble with the dish picture inside, for the order shown above a customer.
    static std::shared_ptr<Texture> orderBubble(const std::string& dishName, int size = 128);
    /// The picture of a dish by name: "Burger", "Pizza", "Soda", "Fries", "Cake", "Salad",
    /// "Coffee", "IceCream"; any other name gets a covered plate.
    static std::shared_ptr<Texture> dishPicture(const std::string& dishName, int size = 128);
    /// The dish names that have their own picture.
    static const std::vector<std::string>& knownDishes();
    /// A soft white rounded button background.
    static std::shared_ptr<Texture> roundButton(int size = 128);
    /// A red rounded rectangle with a white play triangle: "this button plays a video".
    static std::shared_ptr<Texture> videoMark(int size = 128);
    /// A round blue button with a white circular arrow.
    static std::shared_ptr<Texture> reloadArrow(int size = 128);
    static std::shared_ptr<Texture> gear(int size = 128);
};

}  // namespace sp
