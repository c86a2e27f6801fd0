#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sp {

/// A settings file that cannot be used. what() is one line naming the file or the key at fault.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The settings file (JSON object): developer keys, the device profile, and the sections other
/// parts of the game read (each one a reader in the section table of Settings.cpp). Every key is
/// optional; an unknown key, a value of the wrong type, a file larger than kMaxBytes or nested
/// deeper than kMaxDepth is an error, and the game does not start on a bad file.
struct Settings {
    /// Largest settings file read, in bytes.
    static constexpr std::size_t kMaxBytes = 1 << 20;
    /// Deepest nesting of objects and arrays.
    static constexpr int kMaxDepth = 256;

    std::string path;  ///< the file read; "" when none was
    bool developerKeys = false;
    /// "gles": render on an OpenGL ES 3.0 context, as --gles does.
    bool gles = false;
    /// "display": the window's size in pixels, the screen's density (dots per inch) and the
    /// height of a notch or camera cut-out at the top, for playing at a phone's screen size.
    /// 0 = the default (a 540 x 960 window; the density unknown; no notch).
    /// The window's multisampling unless the settings say otherwise (chosen by measurement: see
    /// docs/performance.md).
    static constexpr int kDefaultMsaa = 0;
    struct Display {
        int width = 0, height = 0;
        float dpi = 0.f;
        float notchInset = 0.f;
        /// Multisampling of the window: 0 (off), 2 or 4 samples per pixel.
        int msaa = kDefaultMsaa;
    } display;
    /// The "device" section: a profile for the phone bridge's stand-in (checked against its
    /// format), or null when absent.
    nlohmann::json device;
    /// The "ads", "services" and "remote_config" sections as written (objects), or null when
    /// absent; their own readers check them in full when the game is set up.
    nlohmann::json ads;
    nlohmann::json services;
    nlohmann::json remoteConfig;

    /// Reads the file at path, which must be a regular file (a symlink to one is fine).
    /// Throws SettingsError.
    static Settings load(const std::string& path);
    /// Reads a settings document from its text. Throws SettingsError naming the key at fault.
    static Settings parse(std::string_view text);

    /// Where the settings file is looked for when none is given:
    /// $XDG_CONFIG_HOME/sunpetal-diner/settings.json, else ~/.config/sunpetal-diner/settings.json.
    static std::optional<std::string> defaultPath();
};

/// Helpers for section readers. key is the dotted name of the value in the file (for example
/// "services.timeout_seconds"); each helper throws SettingsError naming it.
namespace settings {

/// value itself when it is an object.
const nlohmann::json& object(const nlohmann::json& value, std::string_view key);
bool boolean(const nlohmann::json& value, std::string_view key);
std::string text(const nlohmann::json& value, std::string_view key);
/// A number from min to max.
double number(const nlohmann::json& value, std::string_view key, double min, double max);
/// A whole number (no fraction) from min to max.
int64_t integer(const nlohmann::json& value, std::string_view key, int64_t min, int64_t max);
/// Every member of object must be one of known.
void onlyKeys(const nlohmann::json& object, std::string_view key, std::initializer_list<std::string_view> known);
/// key + "." + member, or member alone at the top level (key empty).
std::string child(std::string_view key, std::string_view member);
/// The JSON type name of value ("object", "array", "string", "number", "boolean", "null").
std::string typeName(const nlohmann::json& value);

}  // namespace settings

}  // namespace sp
