#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace sp {

/// The settings file (JSON): developer keys, service hosts, ad unit ids, stand-in behaviour and
/// the device profile. Every section is optional; a file that cannot be read or parsed gives an
/// error line and the defaults.
struct Settings {
    bool developerKeys = false;
    /// "gles": render on an OpenGL ES 3.0 context, as --gles does.
    bool gles = false;
    /// "display": the window's size in pixels, the screen's density (dots per inch) and the
    /// height of a notch or camera cut-out at the top, for playing at a phone's screen size.
    /// 0 = the default (a 540 x 960 window; the density unknown; no notch).
    struct Display {
        int width = 0, height = 0;
        float dpi = 0.f;
        float notchInset = 0.f;
    } display;
    nlohmann::json raw = nlohmann::json::object();

    /// The section named key, or an empty object.
    const nlohmann::json& section(const std::string& key) const;

    static Settings load(const std::string& path);
};

}  // namespace sp
