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
    nlohmann::json raw = nlohmann::json::object();

    /// The section named key, or an empty object.
    const nlohmann::json& section(const std::string& key) const;

    static Settings load(const std::string& path);
};

}  // namespace sp
