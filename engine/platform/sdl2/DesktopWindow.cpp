#include <epoxy/gl.h>
// epoxy before any SDL GL header.
#include "engine/platform/sdl2/DesktopWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#ifdef SANITIZED_BUILD
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

namespace sp {
namespace {
#ifdef SANITIZED_BUILD
// The GL driver is unloaded at exit, before the leak check runs, so the driver's own allocations
// would be reported without a module name and no suppression could name them. In sanitizer
// builds the driver that the context loaded stays loaded.
void keepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            const char* name = info->dlpi_name;
            if (name && std::strstr(name, "_dri.so")) dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void keepGlDriverLoaded() {}
#endif
}  // namespace


void DesktopWindow::showError(const std::string& title, const std::string& message) {
    // Without a display (a terminal session, a test) the line on stderr is all there is.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<DesktopWindow> DesktopWindow::open(const Options& options, std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<DesktopWindow> {
        if (error) *error = what + ": " + SDL_GetError();
        return nullptr;
    };
    // Touch is handled as touch; do not let SDL turn fingers into a second mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("SDL video init failed");
    // Without a display SDL falls through its driver list to a driver that shows nothing: a window
    // nobody can see is a failure, unless such a driver was asked for by name (tests, captures).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                                      std::strcmp(driver, "evdev") == 0);
    if (invisible && !(chosen && chosen[0] != '\0')) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (error) *error = "no display was found (neither DISPLAY nor WAYLAND_DISPLAY leads to one)";
        return nullptr;
    }

    // The phone's API (OpenGL ES 3.0) or the desktop's (OpenGL 3.3 core); the renderer speaks both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, options.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        options.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, options.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, options.samples > 0 ? options.samples : 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.width, options.height, flags);
    if (!window) {
        // Some drivers have no multisampling: try again without it.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    }
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return fail("window could not be created");
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return fail(options.gles ? "OpenGL ES 3.0 context could not be created"
                                 : "OpenGL 3.3 core context could not be created");
    }
    keepGlDriverLoaded();
    std::unique_ptr<DesktopWindow> w(new DesktopWindow());
    w->window_ = window;
    w->context_ = context;
    w->vsync_ = options.vsync;
    w->gles_ = options.gles;
    // Not every driver can change the swap interval (Xvfb cannot): that is harmless.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    return w;
}

DesktopWindow::~DesktopWindow() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 DesktopWindow::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

float DesktopWindow::displayDpi() const {
    float ddpi = 0.0f;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0) return 0.0f;
    return ddpi;
}

int DesktopWindow::displayRefreshRate() const {
    // The mode the display runs in now (the window's own mode is the one it would take full
    // screen).
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

void DesktopWindow::setSize(int width, int height) { SDL_SetWindowSize(window_, width, height); }

std::string DesktopWindow::glRenderer() const {
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return s ? s : "";
}

glm::vec2 DesktopWindow::toPixels(float windowX, float windowY) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    const glm::ivec2 d = drawableSize();
    const float sx = static_cast<float>(d.x) / std::max(1, ww), sy = static_cast<float>(d.y) / std::max(1, wh);
    // Pixel centres, flipped so that the origin is the bottom-left corner.
    return {(windowX + 0.5f) * sx, static_cast<float>(d.y) - (windowY + 0.5f) * sy};
}

void DesktopWindow::addPause(std::vector<PlatformEvent>& out, bool pause) {
    if (pause == paused_) return;
    paused_ = pause;
    if (pause && (mouseDown_ || primaryFinger_ >= 0)) {
        // The system takes the touch away: the finger that steered is released, nothing clicked.
        PlatformEvent cancel;
        cancel.type = PlatformEvent::Type::PointerCancel;
        cancel.position = lastPointer_;
        out.push_back(cancel);
        mouseDown_ = false;
        primaryFinger_ = -1;
    }
    PlatformEvent e;
    e.type = pause ? PlatformEvent::Type::Pause : PlatformEvent::Type::Resume;
    out.push_back(e);
}

std::vector<PlatformEvent> DesktopWindow::pollEvents() {
    std::vector<PlatformEvent> out;
    SDL_Event ev;
    const glm::ivec2 d = drawableSize();
    while (SDL_PollEvent(&ev)) {
        PlatformEvent e;
        switch (ev.type) {
            case SDL_QUIT:
                e.type = PlatformEvent::Type::Quit;
                out.push_back(e);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
                if (ev.type == SDL_MOUSEBUTTONUP && !mouseDown_) break;  // already cancelled
                mouseDown_ = ev.type == SDL_MOUSEBUTTONDOWN;
                e.type = mouseDown_ ? PlatformEvent::Type::PointerDown : PlatformEvent::Type::PointerUp;
                e.position = toPixels(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
                lastPointer_ = e.position;
                out.push_back(e);
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                e.type = PlatformEvent::Type::PointerMove;
                e.position = toPixels(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
                lastPointer_ = e.position;
                out.push_back(e);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // The first finger down is the pointer until it lifts; other fingers meanwhile
                // (and their later moves and lifts) are ignored, so they cannot take the joystick.
                if (paused_) break;
                if (ev.type == SDL_FINGERDOWN && primaryFinger_ < 0) primaryFinger_ = ev.tfinger.fingerId;
                if (ev.tfinger.fingerId != primaryFinger_) break;
                e.type = ev.type == SDL_FINGERDOWN   ? PlatformEvent::Type::PointerDown
                         : ev.type == SDL_FINGERUP ? PlatformEvent::Type::PointerUp
                                                   : PlatformEvent::Type::PointerMove;
                e.position = {ev.tfinger.x * d.x, (1.0f - ev.tfinger.y) * d.y};
                lastPointer_ = e.position;
                if (ev.type == SDL_FINGERUP) primaryFinger_ = -1;
                out.push_back(e);
                break;
            }
            case SDL_KEYDOWN: {
                if (ev.key.repeat) break;
                std::string name = SDL_GetKeyName(ev.key.keysym.sym);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                e.type = PlatformEvent::Type::KeyDown;
                e.key = name;
                out.push_back(e);
                break;
            }
            case SDL_APP_WILLENTERBACKGROUND:
                addPause(out, true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                addPause(out, false);
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        addPause(out, true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        addPause(out, false);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        e.type = PlatformEvent::Type::Resized;
                        e.size = drawableSize();
                        out.push_back(e);
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
    return out;
}

void DesktopWindow::waitForEvent(int milliseconds) { SDL_WaitEventTimeout(nullptr, milliseconds); }

void DesktopWindow::present() { SDL_GL_SwapWindow(window_); }

}  // namespace sp
