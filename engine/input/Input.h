#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"

namespace sp {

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
    bool keyDown(Key key) const;                 ///< went down this frame

    // ---- injection (back-ends, tests, the player bot) ----
    void pushPointerDown(glm::vec2 screen);
    void pushPointerMove(glm::vec2 screen);
    void pushPointerUp(glm::vec2 screen);
    void pushKey(Key key);
    static Key keyFromChar(char c);

    /// Screen size in pixels (for UI layout and the joystick).
    glm::vec2 screenSize() const { return screen_; }
    void setScreenSize(glm::vec2 size) { screen_ = size; }

    /// A layer drawn above the game (the ads' views) that takes presses: a press that starts where
    /// it answers true is handed to it and never reaches the game, nor do its moves and release.
    void setPressTaker(std::function<bool(glm::vec2)> taker) { pressTaker_ = std::move(taker); }

    void beginFrame(World&) override;

private:
    struct Event {
        enum Type { Down, Move, Up, KeyPress } type;
        glm::vec2 position;
        Key key;
    };
    std::vector<Event> queue_;
    std::vector<Key> keysThisFrame_;
    glm::vec2 position_{0.f};
    glm::vec2 screen_{540.f, 960.f};
    bool down_ = false;
    bool held_ = false;
    bool up_ = false;
    std::function<bool(glm::vec2)> pressTaker_;
    bool pressTaken_ = false;  ///< the press in progress belongs to the press taker
};

}  // namespace sp
