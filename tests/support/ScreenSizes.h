#pragma once

namespace sp::test {

/// A screen the game is laid out for: pixels, density and the notch at its top.
struct ScreenSize {
    int width, height;
    float dpi, notch;
};

/// The five screens the layout rules are checked at: two phones, a tall phone with a 110 px
/// notch, a tablet and a landscape window.
inline constexpr ScreenSize kLayoutScreens[] = {
    {540, 960, 0.f, 0.f}, {720, 1280, 320.f, 0.f}, {1080, 2400, 420.f, 110.f}, {2048, 1536, 264.f, 0.f}, {1280, 720, 320.f, 0.f}};

}  // namespace sp::test
