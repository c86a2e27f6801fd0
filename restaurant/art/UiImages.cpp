/*
 * Paints the interface pictures pixel by pixel instead of loading image files. Each painter
 * creates a fresh transparent texture, lays shapes on it through a PixelPainter, calls markChanged
 * after the last shape and hands back the shared pointer; nothing is cached here, so a second call
 * paints a second texture. Coordinates are fractions of the side length, so a picture keeps its
 * proportions at other sizes, and y grows upwards. Later shapes cover earlier ones, which makes
 * the order of the calls part of each drawing. The dish drawings sit in one shared routine, used
 * both for the plain picture and, shrunk, inside the order bubble.
 */
#include "restaurant/art/UiImages.h"

#include <cmath>

#include "engine/render/PixelPainter.h"

namespace sp {
namespace {

constexpr float kPi = 3.14159265358979f;

// Colour channels come in as 0 to 255 and are scaled to 0 to 1, while alpha is already 0 to 1:
// rgba(255, 0, 0, 0.5f) is half-transparent red. Nothing is clamped here.
glm::vec4 rgba(int r, int g, int b, float a = 1.0f) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }

// Every pixel starts with alpha 0, so whatever the shapes leave uncovered stays see-through.
std::shared_ptr<Texture> blank(const char* name, int size) {
    return std::make_shared<Texture>(name, size, size, glm::u8vec4(255, 255, 255, 0));
}

/// A dark round backing with a soft shadow: a white icon on it reads on white counters too.
void backing(PixelPainter& p, float s) {
    // The shadow has to go first: its centre is 0.04 s lower than the disc's, so once the disc
    // covers it just a crescent along the bottom remains.
    p.circle({s * 0.5f, s * 0.46f}, s * 0.48f, rgba(20, 20, 40, 0.35f));
    p.circle({s * 0.5f, s * 0.5f}, s * 0.47f, rgba(58, 52, 82, 0.92f));
}

// The cone's tip at x = 0.24 s lies inside the box, which ends at 0.32 s, so the two shapes merge
// into one outline. The cone ends at x = 0.5 s, leaving the right half free for the waves or the
// cross.
void speaker(PixelPainter& p, float s, glm::vec4 color) {
    p.roundedRect({s * 0.14f, s * 0.38f}, {s * 0.32f, s * 0.62f}, s * 0.03f, color);
    p.triangle({s * 0.24f, s * 0.5f}, {s * 0.5f, s * 0.82f}, {s * 0.5f, s * 0.18f}, color);
}

// Paints a dish centred in a square of side s (origin at `o`).
void paintDish(PixelPainter& p, const std::string& name, glm::vec2 o, float s) {
    // Maps a point of the unit square to pixels. In a bubble of size 100, o is (22, 28) and s is
    // 56, so at(0.5, 0.5) gives (50, 56). It adds the origin, so use it for positions only; radii
    // and widths are multiplied by s alone.
    auto at = [&](float x, float y) { return o + glm::vec2(x, y) * s; };
    // Names are compared exactly, including case. A new dish needs a branch here and an entry in
    // knownDishes.
    if (name == "Burger") {
        p.roundedRect(at(0.14f, 0.2f), at(0.86f, 0.36f), s * 0.07f, rgba(222, 150, 72));  // bottom bun
        p.roundedRect(at(0.1f, 0.35f), at(0.9f, 0.47f), s * 0.06f, rgba(120, 70, 45));   // patty
        p.roundedRect(at(0.1f, 0.45f), at(0.9f, 0.52f), s * 0.03f, rgba(250, 200, 50));  // cheese
        p.roundedRect(at(0.12f, 0.5f), at(0.88f, 0.56f), s * 0.03f, rgba(110, 200, 80)); // lettuce
        p.ellipse(at(0.5f, 0.58f), glm::vec2(0.4f, 0.26f) * s, rgba(236, 168, 84));       // top bun
        p.roundedRect(at(0.1f, 0.53f), at(0.9f, 0.6f), s * 0.02f, rgba(236, 168, 84));
        // Sesame seeds at x = 0.3 to 0.7; i % 2 lifts every second one from 0.7 to 0.75, so they
        // don't stand in a row.
        for (int i = 0; i < 5; ++i) p.ellipse(at(0.3f + i * 0.1f, 0.7f + (i % 2) * 0.05f), glm::vec2(0.02f, 0.012f) * s, rgba(255, 240, 200));
    } else if (name == "Pizza") {
        // The slice points downwards, and the crust painted next hides its straight upper edge at
        // y = 0.8.
        p.triangle(at(0.5f, 0.12f), at(0.12f, 0.8f), at(0.88f, 0.8f), rgba(250, 200, 90));
        p.roundedRect(at(0.1f, 0.76f), at(0.9f, 0.88f), s * 0.06f, rgba(214, 150, 70));
        for (glm::vec2 c : {glm::vec2(0.4f, 0.6f), glm::vec2(0.6f, 0.62f), glm::vec2(0.5f, 0.4f), glm::vec2(0.32f, 0.7f)})
            p.circle(at(c.x, c.y), s * 0.06f, rgba(220, 60, 50));
    } else if (name == "Soda") {
        // Two triangles sharing a diagonal form the tapering cup, 0.44 wide at the top and 0.28 at
        // the bottom. Change the shared corners in both lines together or a gap opens.
        p.triangle(at(0.28f, 0.82f), at(0.72f, 0.82f), at(0.64f, 0.12f), rgba(230, 70, 90));
        p.triangle(at(0.28f, 0.82f), at(0.64f, 0.12f), at(0.36f, 0.12f), rgba(230, 70, 90));
        p.roundedRect(at(0.26f, 0.78f), at(0.74f, 0.86f), s * 0.03f, rgba(255, 255, 255));
        p.line(at(0.56f, 0.84f), at(0.66f, 0.98f), s * 0.05f, rgba(80, 180, 240));
        p.roundedRect(at(0.38f, 0.38f), at(0.62f, 0.5f), s * 0.04f, rgba(255, 255, 255, 0.9f));
    } else if (name == "Fries") {
        // The tops repeat at 0.88, 0.82 and 0.76 through i % 3. The sticks are painted before the
        // box, so its front hides their lower ends.
        for (int i = 0; i < 6; ++i) {
            const float x = 0.28f + i * 0.09f;
            p.roundedRect(at(x, 0.45f), at(x + 0.06f, 0.88f - (i % 3) * 0.06f), s * 0.02f, rgba(255, 214, 70));
        }
        // The box is a tapering shape made of two triangles, like the soda cup.
        p.triangle(at(0.22f, 0.6f), at(0.78f, 0.6f), at(0.7f, 0.12f), rgba(226, 60, 60));
        p.triangle(at(0.22f, 0.6f), at(0.7f, 0.12f), at(0.3f, 0.12f), rgba(226, 60, 60));
        p.circle(at(0.5f, 0.38f), s * 0.08f, rgba(255, 220, 80));
    } else if (name == "Cake") {
        p.roundedRect(at(0.16f, 0.16f), at(0.84f, 0.6f), s * 0.06f, rgba(255, 200, 215));
        p.roundedRect(at(0.16f, 0.34f), at(0.84f, 0.42f), s * 0.02f, rgba(250, 250, 255));
        p.roundedRect(at(0.14f, 0.54f), at(0.86f, 0.66f), s * 0.06f, rgba(255, 250, 250));
        p.circle(at(0.5f, 0.74f), s * 0.09f, rgba(230, 40, 60));
        p.line(at(0.5f, 0.8f), at(0.56f, 0.9f), s * 0.025f, rgba(80, 160, 60));
    } else if (name == "Salad") {
        p.ellipse(at(0.5f, 0.36f), glm::vec2(0.4f, 0.22f) * s, rgba(255, 255, 255));
        // Each vec3 packs a leaf's centre in x and y and its radius in z.
        for (glm::vec3 c : {glm::vec3(0.32f, 0.5f, 0.14f), glm::vec3(0.5f, 0.56f, 0.16f), glm::vec3(0.68f, 0.5f, 0.14f)})
            p.circle(at(c.x, c.y), s * c.z, rgba(110, 200, 80));
        p.circle(at(0.42f, 0.54f), s * 0.06f, rgba(235, 60, 60));
        p.circle(at(0.62f, 0.58f), s * 0.05f, rgba(255, 160, 40));
        // Painted after the leaves, because the rim at 0.34 to 0.4 covers the line where they end
        // and makes them appear to sit inside the bowl.
        p.roundedRect(at(0.1f, 0.34f), at(0.9f, 0.4f), s * 0.03f, rgba(230, 236, 245));
    } else if (name == "Coffee") {
        p.roundedRect(at(0.2f, 0.18f), at(0.7f, 0.7f), s * 0.1f, rgba(255, 255, 255));
        p.ring(at(0.74f, 0.46f), s * 0.1f, s * 0.05f, rgba(255, 255, 255));
        p.ellipse(at(0.45f, 0.66f), glm::vec2(0.21f, 0.05f) * s, rgba(130, 80, 50));
        p.line(at(0.38f, 0.78f), at(0.42f, 0.92f), s * 0.03f, rgba(255, 255, 255, 0.7f));
        p.line(at(0.52f, 0.78f), at(0.5f, 0.9f), s * 0.03f, rgba(255, 255, 255, 0.7f));
    } else if (name == "IceCream") {
        p.triangle(at(0.32f, 0.56f), at(0.68f, 0.56f), at(0.5f, 0.08f), rgba(222, 160, 90));
        p.circle(at(0.5f, 0.62f), s * 0.18f, rgba(255, 190, 210));
        p.circle(at(0.5f, 0.8f), s * 0.14f, rgba(160, 220, 200));
        p.circle(at(0.56f, 0.92f), s * 0.04f, rgba(230, 40, 60));
    } else {
        // Any other name gets a covered plate, so an unknown or empty name still yields a visible
        // picture instead of an empty texture.
        p.ellipse(at(0.5f, 0.28f), glm::vec2(0.42f, 0.1f) * s, rgba(235, 240, 248));
        p.ellipse(at(0.5f, 0.34f), glm::vec2(0.34f, 0.3f) * s, rgba(220, 226, 236));
        p.circle(at(0.5f, 0.68f), s * 0.05f, rgba(200, 206, 220));
    }
}

}  // namespace

std::shared_ptr<Texture> UiImages::coin(int size) {
    auto tex = blank("Coin", size);
    PixelPainter p(*tex);
    const float s = static_cast<float>(size);
    const glm::vec2 c(s * 0.5f);
    // A darker disc 0.03 s lower peeks out beneath the face and gives the coin its thickness.
    p.circle(c - glm::vec2(0, s * 0.03f), s * 0.46f, rgba(196, 120, 20));
    p.circle(c, s * 0.46f, rgba(255, 196, 40));
    p.circle(c, s * 0.36f, rgba(255, 214, 80));
    p.ring(c, s * 0.36f, s * 0.03f, rgba(226, 150, 20));
    // A dollar sign: an S made of two arcs plus a bar.
    const glm::vec4 mark = rgba(214, 134, 16);
    // Both arcs are drawn as 24 short lines each; t0 and t1 are the ends of one step, so
    // neighbouring lines share a point.
    for (int i = 0; i < 24; ++i) {
        const float t0 = static_cast<float>(i) / 24, t1 = static_cast<float>(i + 1) / 24;
        auto sPoint = [&](float t) {  // upper arc, counter-clockwise
            // Runs from 45 to 270 degrees, ending at the bottom of the upper circle, 0.01 s below
            // the coin's centre.
            const float a = kPi * 0.25f + t * kPi * 1.25f;
            return c + glm::vec2(std::cos(a), std::sin(a)) * s * 0.11f + glm::vec2(0, s * 0.1f);
        };
        auto sPointLow = [&](float t) {
            // Runs clockwise from 90 to -135 degrees. It starts 0.01 s above the coin's centre, so
            // the two arcs overlap there under the 0.06 s stroke and read as one S.
            const float a = kPi * 0.5f - t * kPi * 1.25f;
            return c + glm::vec2(std::cos(a), std::sin(a)) * s * 0.11f - glm::vec2(0, s * 0.1f);
        };
        p.line(sPoint(t0), sPoint(t1), s * 0.06f, mark);
        p.line(sPointLow(t0), sPointLow(t1), s * 0.06f, mark);
    }
    // The arcs' centre lines reach 0.21 s from the middle, so a bar of 0.27 s sticks out at both
    // ends.
    p.line(c + glm::vec2(0, s * 0.27f), c - glm::vec2(0, s * 0.27f), s * 0.045f, mark);
    p.ellipse(c + glm::vec2(-s * 0.16f, s * 0.2f), glm::vec2(s * 0.07f, s * 0.04f), rgba(255, 255, 255, 0.6f));
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> UiImages::soundOn(int size) {
    auto tex = blank("SoundOn", size);
    PixelPainter p(*tex);
    const float s = static_cast<float>(size);
    backing(p, s);
    const glm::vec4 white = rgba(255, 255, 255);
    speaker(p, s, white);
    const glm::vec2 c(s * 0.5f, s * 0.5f);
    // Two sound waves with radii 0.14 s and 0.28 s, centred on the wide end of the cone.
    for (int k = 0; k < 2; ++k) {
        const float r = s * (0.14f + 0.14f * k);
        for (int i = 0; i < 12; ++i) {
            // Each wave spans -45 to 45 degrees in 12 steps of 7.5 degrees. The multiplication by
            // kPi / 2 comes first, so i / 12 is never an integer division.
            const float a0 = -kPi / 4 + (kPi / 2) * i / 12, a1 = -kPi / 4 + (kPi / 2) * (i + 1) / 12;
            p.line(c + glm::vec2(std::cos(a0), std::sin(a0)) * r, c + glm::vec2(std::cos(a1), std::sin(a1)) * r,
                   s * 0.06f, white);
        }
    }
    tex->markChanged();
    return tex;
}

// Uses the same backing and speaker as soundOn, so swapping the two icons changes only the
// right-hand part, where the cross takes the place of the waves.
std::shared_ptr<Texture> UiImages::soundOff(int size) {
    auto tex = blank("SoundOff", size);
    PixelPainter p(*tex);
    const float s = static_cast<float>(size);
    backing(p, s);
    speaker(p, s, rgba(255, 255, 255));
    const glm::vec4 red = rgba(255, 90, 90);
    p.line({s * 0.6f, s * 0.36f}, {s * 0.86f, s * 0.64f}, s * 0.07f, red);
    p.line({s * 0.6f, s * 0.64f}, {s * 0.86f, s * 0.36f}, s * 0.07f, red);
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> UiImages::joystickRing(int size) {
    auto tex = blank("JoystickRing", size);
    PixelPainter p(*tex);
    const float s = static_cast<float>(size);
    p.circle(glm::vec2(s * 0.5f), s * 0.47f, rgba(255, 255, 255, 0.22f));
    p.ring(glm::vec2(s * 0.5f), s * 0.46f, s * 0.035f, rgba(255, 255, 255, 0.85f));
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> UiImages::joystickKnob(int size) {
    auto tex = blank("JoystickKnob", size);
    PixelPainter p(*tex);
    const float s = static_cast<float>(size);
    p.circle(glm::vec2(s * 0.5f, s * 0.47f), s * 0.44f, rgba(60, 60, 90, 0.3f));
    p.circle(glm::vec2(s * 0.5f), s * 0.42f, rgba(255, 255, 255, 0.95f));
    // A slightly bluish disc, raised by 0.03 s, leaves a wider white rim below than above and
    // makes the knob look domed.
    p.circle(glm::vec2(s * 0.5f, s * 0.53f), s * 0.3f, rgba(240, 244, 255));
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> UiImages::hintHand(int size) {
    auto tex = blank("HintHand", size);
    PixelPainter p(*tex);
    const float s = static_cast<float>(size);
    const glm::vec4 edge = rgba(70, 60, 80), skin = rgba(255, 255, 255);
    // The whole hand is painted twice, first enlarged in the edge colour, then at its true size in
    // white. Outlining shape by shape would leave dark lines where the fingers meet the palm.
    for (int pass = 0; pass < 2; ++pass) {
        const float grow = pass == 0 ? s * 0.035f : 0.0f;
        const glm::vec4 c = pass == 0 ? edge : skin;
        // Palm, index finger pointing up, folded fingers and thumb.
        p.roundedRect({s * 0.3f - grow, s * 0.08f - grow}, {s * 0.74f + grow, s * 0.5f + grow}, s * 0.12f + grow, c);
        // The fingers' lower edges don't grow, since they lie inside the palm. Corner radii grow
        // along with the sides, which keeps the outline even around the corners.
        p.roundedRect({s * 0.36f - grow, s * 0.3f}, {s * 0.5f + grow, s * 0.92f + grow}, s * 0.07f + grow, c);
        p.roundedRect({s * 0.5f - grow, s * 0.36f}, {s * 0.62f + grow, s * 0.6f + grow}, s * 0.06f + grow, c);
        p.roundedRect({s * 0.62f - grow, s * 0.33f}, {s * 0.74f + grow, s * 0.56f + grow}, s * 0.06f + grow, c);
        // The thumb is a line, so its width takes grow twice, once for each side.
        p.line({s * 0.32f, s * 0.3f}, {s * 0.2f, s * 0.46f}, s * 0.12f + grow * 2, c);
    }
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> UiImages::moneyBill(int size) {
    // Created directly because blank makes squares only: a bill is half as high as it is wide, so
    // size 128 gives 128 x 64.
    auto tex = std::make_shared<Texture>("MoneyBill", size, size / 2, glm::u8vec4(255, 255, 255, 0));
    PixelPainter p(*tex);
    const float w = static_cast<float>(size), h = w / 2;
    p.roundedRect({w * 0.02f, h * 0.04f}, {w * 0.98f, h * 0.96f}, h * 0.12f, rgba(70, 160, 80));
    p.roundedRect({w * 0.07f, h * 0.14f}, {w * 0.93f, h * 0.86f}, h * 0.08f, rgba(120, 206, 120));
    p.circle({w * 0.5f, h * 0.5f}, h * 0.26f, rgba(70, 160, 80));
    p.circle({w * 0.5f, h * 0.5f}, h * 0.18f, rgba(160, 226, 150));
    p.circle({w * 0.16f, h * 0.5f}, h * 0.08f, rgba(70, 160, 80));
    p.circle({w * 0.84f, h * 0.5f}, h * 0.08f, rgba(70, 160, 80));
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> UiImages::dishPicture(const std::string& dishName, int size) {
    auto tex = blank(dishName.c_str(), size);
    PixelPainter p(*tex);
    paintDish(p, dishName, glm::vec2(0), static_cast<float>(size));
    tex->markChanged();
    return tex;
}

// The joined name is a temporary, so the pointer passed to blank is valid only until that
// statement ends.
std::shared_ptr<Texture> UiImages::orderBubble(const std::string& dishName, int size) {
    auto tex = blank(("Order " + dishName).c_str(), size);
    PixelPainter p(*tex);
    const float s = static_cast<float>(size);
    const glm::vec4 shade = rgba(120, 110, 140, 0.35f), white = rgba(255, 255, 255);
    p.circle({s * 0.5f, s * 0.53f}, s * 0.43f, shade);
    // The tail comes after the shade and before the white disc. The disc reaches down to y = 0.14
    // s and so covers the tail's flat top at 0.2 s, joining both into one bubble.
    p.triangle({s * 0.38f, s * 0.2f}, {s * 0.56f, s * 0.2f}, {s * 0.44f, s * 0.02f}, white);
    p.circle({s * 0.5f, s * 0.56f}, s * 0.42f, white);
    // The dish square runs from (0.22, 0.28) to (0.78, 0.84), centred on the bubble. Its corners
    // are about 0.4 s from the centre, just within the radius of 0.42 s; a larger square could let
    // a dish spill over the edge.
    paintDish(p, dishName, glm::vec2(s * 0.22f, s * 0.28f), s * 0.56f);
    tex->markChanged();
    return tex;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Each name has its own branch in paintDish; one added here alone would show the
// covered plate.
const std::vector<std::string>& UiImages::knownDishes() {
    static const std::vector<std::string> names = {"Burger", "Pizza", "Soda",   "Fries",
                                                   "Cake",   "Salad", "Coffee", "IceCream"};
    return names;
}

std::shared_ptr<Texture> UiImages::roundButton(int size) {
    auto tex = blank("RoundButton", size);
    PixelPainter p(*tex);
    const float s = static_cast<float>(size);
    p.circle({s * 0.5f, s * 0.46f}, s * 0.46f, rgba(40, 60, 120, 0.35f));
    p.circle({s * 0.5f, s * 0.5f}, s * 0.45f, rgba(255, 170, 60));
    // The lighter face sits 0.04 s higher, so the darker rim is 0.11 s wide at the bottom but 0.03
    // s at the top, which looks like a raised button.
    p.circle({s * 0.5f, s * 0.54f}, s * 0.38f, rgba(255, 196, 90));
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> UiImages::videoMark(int size) {
    auto tex = blank("VideoMark", size);
    PixelPainter p(*tex);
    const float s = static_cast<float>(size);
    p.roundedRect({s * 0.06f, s * 0.2f}, {s * 0.94f, s * 0.8f}, s * 0.14f, rgba(235, 60, 70));
    // The corners average to (0.5, 0.5), so the play triangle is balanced on the middle of the
    // plate.
    p.triangle({s * 0.4f, s * 0.32f}, {s * 0.4f, s * 0.68f}, {s * 0.7f, s * 0.5f}, rgba(255, 255, 255));
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> UiImages::reloadArrow(int size) {
    auto tex = blank("ReloadArrow", size);
    PixelPainter p(*tex);
    const float s = static_cast<float>(size);
    p.circle({s * 0.5f, s * 0.46f}, s * 0.46f, rgba(40, 60, 120, 0.35f));
    p.circle({s * 0.5f, s * 0.5f}, s * 0.45f, rgba(90, 170, 230));
    // Three quarters of a ring with an arrowhead at its open end.
    const glm::vec2 c{s * 0.5f, s * 0.5f};
    const float r = s * 0.25f;
    for (int i = 0; i < 27; ++i) {
        // Starts at the top and runs counter-clockwise in 27 steps of 10 degrees, ending at the
        // right; the upper right quarter stays open.
        const float a0 = kPi * 0.5f + kPi * 1.5f * static_cast<float>(i) / 27.f;
        const float a1 = kPi * 0.5f + kPi * 1.5f * static_cast<float>(i + 1) / 27.f;
        p.line(c + r * glm::vec2(std::cos(a0), std::sin(a0)), c + r * glm::vec2(std::cos(a1), std::sin(a1)), s * 0.08f,
               rgba(255, 255, 255));
    }
    // The head sits at the arc's start, at the top, and points right into the gap, so the arrow
    // reads as turning clockwise.
    p.triangle({c.x + s * 0.02f, c.y + r + s * 0.13f}, {c.x + s * 0.02f, c.y + r - s * 0.13f}, {c.x + s * 0.17f, c.y + r},
               rgba(255, 255, 255));
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> UiImages::gear(int size) {
    auto tex = blank("Gear", size);
    PixelPainter p(*tex);
    const float s = static_cast<float>(size);
    const glm::vec2 c{s * 0.5f, s * 0.5f};
    p.circle({s * 0.5f, s * 0.46f}, s * 0.46f, rgba(20, 20, 40, 0.35f));
    p.circle(c, s * 0.45f, rgba(58, 52, 82));  // dark backing: the gear reads on any floor
    const glm::vec4 white = rgba(255, 255, 255);
    // Eight teeth, 45 degrees apart. They begin at 0.18 s, inside the hub of radius 0.23 s painted
    // afterwards, so no gap shows at their roots.
    for (int i = 0; i < 8; ++i) {
        const float a = kPi * 2.f * static_cast<float>(i) / 8.f;
        const glm::vec2 d(std::cos(a), std::sin(a));
        p.line(c + d * (s * 0.18f), c + d * (s * 0.33f), s * 0.1f, white);
    }
    p.circle(c, s * 0.23f, white);
    // The hole is paint, not transparency: its colour must stay equal to the backing's for it to
    // look cut out.
    p.circle(c, s * 0.1f, rgba(58, 52, 82));
    tex->markChanged();
    return tex;
}

}  // namespace sp
