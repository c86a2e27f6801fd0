#pragma once
#include <glm/glm.hpp>

#include "engine/ads_sdk/AdTypes.h"
#include "engine/render/RenderList.h"

namespace sp {

class AdNetwork;

/// What the simulated ads network puts on the screen, above the game: the banner strip at the
/// bottom edge and, while a full-screen ad is open, a panel over everything with the format's
/// name, a countdown and a close control. Like the views of a phone's ads SDK, these take the
/// presses that land on them: the game never sees a press on the banner or under an open ad.
/// Screen pixels, origin bottom-left, y up (the UI's and the pointer's coordinates).
class AdScreen {
public:
    explicit AdScreen(AdNetwork& network) : network_(network) {}

    /// The screen size in pixels; the network's adaptive banner size follows it.
    void setScreenSize(glm::vec2 pixels);
    /// The screen's density in dots per inch (0: unknown); the banner's height follows it.
    void setScreenDensity(float dpi);
    glm::vec2 screenSize() const { return screen_; }
    /// The parts of the screen's edges that the system covers (a notch at the top, a gesture bar
    /// at the bottom), in pixels: the ads' controls stay clear of them.
    void setSafeInsets(float left, float right, float bottom, float top);

    bool fullScreenOpen() const;
    /// The open full-screen ad's format (Banner when none is open).
    AdFormat openFormat() const;
    /// Whether the open ad's close control works now.
    bool closable() const;
    /// The banner strip on screen, or an empty rect when no banner is shown.
    ScreenRect bannerRect() const;
    /// The most the banner strip can take from the bottom edge at this screen size, in pixels.
    float bannerReserve() const;
    /// The close control of the open full-screen ad (an empty rect when none is open).
    ScreenRect closeRect() const;

    /// A press at a screen point: true when it belongs to the ads (the game must not see it). A
    /// press on the close control closes the ad once it may be closed; one on the banner taps it.
    bool takePress(glm::vec2 point);

    /// Appends the banner and the open full-screen ad to the frame's UI layer.
    void draw(RenderList& out) const;

private:
    AdNetwork& network_;
    glm::vec2 screen_{1280.f, 720.f};
    float insetLeft_ = 0.f, insetRight_ = 0.f, insetBottom_ = 0.f, insetTop_ = 0.f;
};

}  // namespace sp
