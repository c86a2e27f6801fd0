/*
 * Connects a canvas on the page to the game's event queue. open() creates the WebGL context, takes
 * the first size and only then registers the static handlers, which get the object back through
 * their user pointer. They translate browser events and append them to events_, which pollEvents()
 * hands over after checking the size. finger_ and mouseDown_ are shared between the handlers, so
 * that touch and mouse together act as one pointer and hiding the page can end its press.
 */
#include "engine/platform/web/WebCanvas.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/platform/web/WebAudioDevice.h"

namespace sp {
namespace {

EM_JS(int, sp_touch_screen, (), { return (typeof navigator !== 'undefined' && navigator.maxTouchPoints > 0) ? 1 : 0; });

}  // namespace

std::unique_ptr<WebCanvas> WebCanvas::open(const Options& options, std::string* error) {
    std::unique_ptr<WebCanvas> canvas(new WebCanvas);
    canvas->selector_ = options.selector;
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    // Without an alpha channel the page behind the canvas cannot show through.
    attrs.alpha = false;
    attrs.depth = true;
    attrs.stencil = false;
    attrs.antialias = options.antialias;
    attrs.premultipliedAlpha = false;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvas->selector_.c_str(), &attrs);
    // Returning here leaves context_ at 0, so the destructor has no context to destroy.
    if (context <= 0) {
        if (error) *error = "this browser gives the page no WebGL 2 context";
        return nullptr;
    }
    canvas->context_ = static_cast<int>(context);
    emscripten_webgl_make_context_current(context);
    canvas->followSize();
    canvas->events_.clear();  // the first size is no change

    const char* target = canvas->selector_.c_str();
    // The browser side keeps this raw pointer. Moving the unique_ptr does not move the object, so
    // it stays valid until the destructor takes the handlers off.
    void* self = canvas.get();
    // WebCanvas.h declares the handlers with const void* and so needs no Emscripten types; the
    // casts give them the types the registration calls expect.
    const auto touch = reinterpret_cast<em_touch_callback_func>(&WebCanvas::onTouch);
    emscripten_set_touchstart_callback(target, self, true, touch);
    emscripten_set_touchmove_callback(target, self, true, touch);
    emscripten_set_touchend_callback(target, self, true, touch);
    emscripten_set_touchcancel_callback(target, self, true, touch);
    const auto mouse = reinterpret_cast<em_mouse_callback_func>(&WebCanvas::onMouse);
    emscripten_set_mousedown_callback(target, self, true, mouse);
    emscripten_set_mousemove_callback(target, self, true, mouse);
    emscripten_set_mouseup_callback(target, self, true, mouse);
    // Keys are heard on the window because a canvas gets key events only while it has the focus.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, true,
                                    reinterpret_cast<em_key_callback_func>(&WebCanvas::onKey));
    emscripten_set_visibilitychange_callback(self, true,
                                             reinterpret_cast<em_visibilitychange_callback_func>(&WebCanvas::onVisibility));
    EmscriptenVisibilityChangeEvent visibility;
    // A page can be opened in a background tab. That state is read directly, and no Pause event is
    // queued for it.
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) canvas->paused_ = visibility.hidden;
    return canvas;
}

// The handlers are removed first, since a later event would reach them with a pointer to a
// destroyed object.
WebCanvas::~WebCanvas() {
    const char* target = selector_.c_str();
    emscripten_set_touchstart_callback(target, nullptr, true, nullptr);
    emscripten_set_touchmove_callback(target, nullptr, true, nullptr);
    emscripten_set_touchend_callback(target, nullptr, true, nullptr);
    emscripten_set_touchcancel_callback(target, nullptr, true, nullptr);
    emscripten_set_mousedown_callback(target, nullptr, true, nullptr);
    emscripten_set_mousemove_callback(target, nullptr, true, nullptr);
    emscripten_set_mouseup_callback(target, nullptr, true, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

bool WebCanvas::touchScreen() { return sp_touch_screen() != 0; }

// Needs the context to be current; a string that GL does not give is shown as "?".
std::string WebCanvas::glRenderer() const {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(name ? name : "?") + ", " + (version ? version : "?");
}

// Runs on every poll. A canvas of 360 x 640 CSS pixels at a ratio of 2.625 gets a buffer of 945 x
// 1680.
void WebCanvas::followSize() {
    double w = 0, h = 0;
    emscripten_get_element_css_size(selector_.c_str(), &w, &h);
    const float ratio = static_cast<float>(std::max(0.5, emscripten_get_device_pixel_ratio()));
    cssSize_ = glm::vec2(static_cast<float>(w), static_cast<float>(h));
    // A collapsed canvas measures 0, and the lower limit of 1 keeps the drawing buffer from being
    // empty.
    const glm::ivec2 size(std::max(1, static_cast<int>(std::lround(w * ratio))),
                          std::max(1, static_cast<int>(std::lround(h * ratio))));
    ratio_ = ratio;
    // Setting a canvas's size clears it even when the numbers are the same, so an unchanged size
    // must stop here. cssSize_ and ratio_ are already updated, as they can change while the
    // rounded size does not.
    if (size == size_) return;
    size_ = size;
    emscripten_set_canvas_element_size(selector_.c_str(), size.x, size.y);
    PlatformEvent e;
    e.type = PlatformEvent::Type::Resized;
    e.size = size;
    events_.push_back(e);
}

// Scales by the real quotient of buffer and CSS size, because size_ was rounded, and falls back on
// the ratio when the CSS size is 0. With 945 x 1680 over 360 x 640, the point (100, 100) becomes
// (262.5, 1417.5), its y turned to count from the bottom.
glm::vec2 WebCanvas::toDrawable(double cssX, double cssY) const {
    const float sx = cssSize_.x > 0.f ? static_cast<float>(size_.x) / cssSize_.x : ratio_;
    const float sy = cssSize_.y > 0.f ? static_cast<float>(size_.y) / cssSize_.y : ratio_;
    return glm::vec2(static_cast<float>(cssX) * sx, static_cast<float>(size_.y) - static_cast<float>(cssY) * sy);
}

std::vector<PlatformEvent> WebCanvas::pollEvents() {
    followSize();
    std::vector<PlatformEvent> out;
    // The swap empties the queue, so an event is handed out once.
    out.swap(events_);
    return out;
}

int WebCanvas::onTouch(int type, const void* eventPtr, void* user) {
    auto* self = static_cast<WebCanvas*>(user);
    const auto* e = static_cast<const EmscriptenTouchEvent*>(eventPtr);
    WebAudioDevice::unlock();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The list also holds fingers that did not cause this event.
        if (!t.isChanged) continue;
        PlatformEvent out;
        out.position = self->toDrawable(t.targetX, t.targetY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            // While finger 0 steers, finger 1 going down is skipped. When finger 0 lifts, finger 1
            // does not take over, even if still down: its identifier does not match -1, and only a
            // new touch start sets finger_.
            if (self->finger_ >= 0) continue;  // only the first finger steers
            self->finger_ = t.identifier;
            out.type = PlatformEvent::Type::PointerDown;
        } else if (t.identifier != self->finger_) {
            continue;
        } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            out.type = PlatformEvent::Type::PointerMove;
        } else {
            out.type = type == EMSCRIPTEN_EVENT_TOUCHEND ? PlatformEvent::Type::PointerUp : PlatformEvent::Type::PointerCancel;
            self->finger_ = -1;
        }
        self->events_.push_back(out);
    }
    return 1;  // no scrolling, zooming or emulated mouse events
}

int WebCanvas::onMouse(int type, const void* eventPtr, void* user) {
    auto* self = static_cast<WebCanvas*>(user);
    const auto* e = static_cast<const EmscriptenMouseEvent*>(eventPtr);
    // Browsers report button 0 for moves whatever is held, so the button is tested only for
    // presses and releases.
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return 0;
    if (self->finger_ >= 0) return 1;  // a finger steers already
    PlatformEvent out;
    out.position = self->toDrawable(e->targetX, e->targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        WebAudioDevice::unlock();
        self->mouseDown_ = true;
        out.type = PlatformEvent::Type::PointerDown;
    } else if (!self->mouseDown_) {
        return 0;
    } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        out.type = PlatformEvent::Type::PointerMove;
    } else {
        out.type = PlatformEvent::Type::PointerUp;
        self->mouseDown_ = false;
    }
    self->events_.push_back(out);
    return 1;
}

// Holding a key queues a KeyDown for each of the browser's repeats, as the repeat flag is not
// looked at.
int WebCanvas::onKey(int, const void* eventPtr, void* user) {
    auto* self = static_cast<WebCanvas*>(user);
    const auto* e = static_cast<const EmscriptenKeyboardEvent*>(eventPtr);
    WebAudioDevice::unlock();
    std::string key(e->key);
    // "ArrowLeft" becomes "arrowleft". The change goes byte by byte, so letters outside ASCII are
    // not reliably lowered.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (key == " ") key = "space";
    if (key.empty()) return 0;
    PlatformEvent out;
    out.type = PlatformEvent::Type::KeyDown;
    out.key = key;
    self->events_.push_back(out);
    return 0;  // the browser's own keys (reload, tabs) keep working
}

int WebCanvas::onVisibility(int, const void* eventPtr, void* user) {
    auto* self = static_cast<WebCanvas*>(user);
    const auto* e = static_cast<const EmscriptenVisibilityChangeEvent*>(eventPtr);
    // Only a real change goes on, so Pause and Resume alternate.
    if (static_cast<bool>(e->hidden) == self->paused_) return 0;
    self->paused_ = e->hidden;
    // The release may never arrive while the page is hidden, so a held pointer is cancelled here.
    // The cancel goes into the queue even when onLifecycle is set; that handler then sees Pause
    // before the game has polled the cancel.
    if (self->paused_ && (self->finger_ >= 0 || self->mouseDown_)) {
        PlatformEvent cancel;
        cancel.type = PlatformEvent::Type::PointerCancel;
        self->events_.push_back(cancel);
        self->finger_ = -1;
        self->mouseDown_ = false;
    }
    PlatformEvent out;
    out.type = self->paused_ ? PlatformEvent::Type::Pause : PlatformEvent::Type::Resume;
    if (self->onLifecycle) {
        self->onLifecycle(out);
    } else {
        self->events_.push_back(out);
    }
    return 0;
}

}  // namespace sp
