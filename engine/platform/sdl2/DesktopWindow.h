#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/PlatformEvent.h"

struct SDL_Window;

namespace sp {

/// The SDL2 window with an OpenGL 3.3 core or an OpenGL ES 3.0 context. Portrait 540 x 960 by
/// default, resizable.
/// Create it on the main thread; every call stays there.
class DesktopWindow {
public:
    struct Options {
        std::string title;  ///< given by the game
        int width = 540;
        int height = 960;
        /// Wait for the display's refresh on present (off for timing runs).
        bool vsync = true;
        bool hidden = false;
        /// Multisample anti-aliasing samples (0 = off).
        int samples = 4;
        /// An OpenGL ES 3.0 context (the phone's API) instead of desktop OpenGL 3.3 core.
        bool gles = false;
    };

    /// Opens the window, or returns null and sets `error` (no display, no GL 3.3 / GLES 3.0).
    static std::unique_ptr<DesktopWindow> open(const Options& options, std::string* error = nullptr);
    /// Shows a modal error box with one message (works without a window; does nothing when
    /// there is no display). Returns once the user has closed it.
    static void showError(const std::string& title, const std::string& message);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    /// Drawable size in pixels.
    glm::ivec2 drawableSize() const;
    /// Everything that happened since the last call.
    std::vector<PlatformEvent> pollEvents();
    /// Sleeps until an event arrives or `milliseconds` pass (in the background, instead of
    /// drawing frames nobody sees as fast as possible).
    void waitForEvent(int milliseconds);
    /// True between a Pause and a Resume event.
    bool paused() const { return paused_; }
    /// Shows the frame drawn since the last present.
    void present();
    bool vsync() const { return vsync_; }
    /// True when the context is OpenGL ES.
    bool gles() const { return gles_; }
    /// The display's pixel density (dots per inch), 0 when the system does not say.
    float displayDpi() const;
    /// The refresh rate of the display the window is on, in whole hertz; 0 when the system does
    /// not say (a virtual display, SDL's offscreen driver).
    int displayRefreshRate() const;
    /// Asks for a new window size in screen coordinates (the drawable follows; a Resized event
    /// reports it).
    void setSize(int width, int height);
    /// The GL renderer string (e.g. "llvmpipe ...").
    std::string glRenderer() const;

private:
    DesktopWindow() = default;
    void addPause(std::vector<PlatformEvent>& out, bool pause);
    glm::vec2 toPixels(float windowX, float windowY) const;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool vsync_ = true;
    bool gles_ = false;
    bool paused_ = false;
    bool mouseDown_ = false;
    long long primaryFinger_ = -1;
    glm::vec2 lastPointer_{0.0f};
};

}  // namespace sp
