#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/PlatformEvent.h"

namespace sp {

/// The page's canvas as the game's window: a WebGL 2 context on it, its drawing buffer kept at
/// the canvas's CSS size times the device pixel ratio, and the page's events in the desktop
/// window's terms (PlatformEvent), which the session hands on (input through InputBridge):
///  - the mouse's left button and the first finger down are the pointer (later fingers are
///    ignored until the first one lifts); positions in drawing-buffer pixels, origin bottom-left;
///  - keys by their lower-case names;
///  - the page hidden (another tab, the phone's home screen) is Pause, shown again Resume;
///  - a new drawing-buffer size is Resized.
/// The first touch, click or key also unlocks the page's audio (browsers start it suspended).
class WebCanvas {
public:
    struct Options {
        std::string selector = "#canvas";
        bool antialias = false;
    };
    /// The canvas with its context made current, or null (with the reason) when the browser
    /// gives no WebGL 2.
    static std::unique_ptr<WebCanvas> open(const Options& options, std::string* error);
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    /// The events since the last call; also follows the canvas's size (Resized).
    std::vector<PlatformEvent> pollEvents();
    glm::ivec2 drawableSize() const { return size_; }
    float devicePixelRatio() const { return ratio_; }
    /// True while the page is hidden.
    bool paused() const { return paused_; }
    /// Whether the device has a touch screen.
    static bool touchScreen();
    /// The GL renderer's name as the browser reports it.
    std::string glRenderer() const;

    /// When set, Pause and Resume go here at once, from inside the page's event, instead of
    /// waiting in the queue: a hidden page draws no more frames, and the browser may end it
    /// there, so whatever the background needs (stop, write the save) cannot wait for one.
    std::function<void(const PlatformEvent&)> onLifecycle;

private:
    WebCanvas() = default;
    void followSize();
    glm::vec2 toDrawable(double cssX, double cssY) const;
    static int onTouch(int type, const void* event, void* user);
    static int onMouse(int type, const void* event, void* user);
    static int onKey(int type, const void* event, void* user);
    static int onVisibility(int type, const void* event, void* user);

    std::string selector_;
    int context_ = 0;
    glm::ivec2 size_{0};
    glm::vec2 cssSize_{0.0f};
    float ratio_ = 1.0f;
    bool paused_ = false;
    bool mouseDown_ = false;
    int finger_ = -1;  // identifier of the steering finger, -1 when none is down
    std::vector<PlatformEvent> events_;
};

}  // namespace sp
