#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"

namespace sp {

/// Parts of the screen's edges that the system covers (a notch or camera cut-out, rounded
/// corners, a gesture bar), in pixels.
struct SafeInsets {
    float left = 0.f, right = 0.f, bottom = 0.f, top = 0.f;
};

/// Keys the game reads (developer shortcuts and a few controls).
enum class Key { P, R, M, S, Escape, Space, Other };

/// The primary pointer and the keyboard, latched once per frame.
///
/// Back-ends and tests push raw events (pointer down / move / up in screen pixels with the origin
/// at the bottom-left and y up; key presses); beginFrame turns the queued events into this
/// frame's state. A touch screen's first finger is the primary pointer.
class Input : public EngineSystem {
public:
    // ---- this frame's state ----
    glm::vec2 pointerPosition() const { return position_; }
    bool pointerDown() const { return down_; }   ///< went down this frame
    bool pointerHeld() const { return held_; }   ///< is down (also in the frame it went down)
    bool pointerUp() const { return up_; }       ///< went up this frame
    bool pointerCancelled() const { return cancelled_; }  ///< went up this frame by a cancel
    bool keyDown(Key key) const;                 ///< went down this frame

    // ---- injection (back-ends, tests, the player bot) ----
    void pushPointerDown(glm::vec2 screen);
    void pushPointerMove(glm::vec2 screen);
    void pushPointerUp(glm::vec2 screen);
    /// The system took the touch away (the app went to the background): the pointer is up, but
    /// no button under it counts as clicked.
    void pushPointerCancel(glm::vec2 screen);
    void pushKey(Key key);
    static Key keyFromChar(char c);

    /// Screen size in pixels (for UI layout and the joystick).
    glm::vec2 screenSize() const { return screen_; }
    void setScreenSize(glm::vec2 size) { screen_ = size; }
    /// Pixel density in dots per inch; 0 when unknown (a desktop monitor).
    float screenDpi() const { return dpi_; }
    void setScreenDpi(float dpi) { dpi_ = dpi > 0.f ? dpi : 0.f; }
    /// Edges of the screen kept free of the HUD.
    const SafeInsets& safeInsets() const { return insets_; }
    void setSafeInsets(const SafeInsets& insets) { insets_ = insets; }

    /// A layer drawn above the game (the ads' views) that takes presses: a press that starts where
    /// it answers true is handed to it and never reaches the game, nor do its moves and release.
    void setPressTaker(std::function<bool(glm::vec2)> taker) { pressTaker_ = std::move(taker); }

    /// One raw event as pushed.
    struct Event {
        enum Type { Down, Move, Up, Cancel, KeyPress } type;
        glm::vec2 position;
        Key key;
    };
    /// Recording: after each latch, tap gets the events that frame took, in order (none: count 0).
    void setLatchTap(std::function<void(const Event* events, size_t count)> tap) { latchTap_ = std::move(tap); }

    void beginFrame(World&) override;

private:
    std::vector<Event> queue_;
    std::vector<Key> keysThisFrame_;
    glm::vec2 position_{0.f};
    glm::vec2 screen_{540.f, 960.f};
    float dpi_ = 0.f;
    SafeInsets insets_;
    bool down_ = false;
    bool held_ = false;
    bool up_ = false;
    bool cancelled_ = false;
    std::function<bool(glm::vec2)> pressTaker_;
    bool pressTaken_ = false;  ///< the press in progress belongs to the press taker
    std::function<void(const Event*, size_t)> latchTap_;
};

}  // namespace sp
