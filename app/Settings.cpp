#include "app/Settings.h"

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace sp {

const nlohmann::json& Settings::section(const std::string& key) const {
    static const nlohmann::json empty = nlohmann::json::object();
    auto it = raw.find(key);
    return it != raw.end() && it->is_object() ? *it : empty;
}

Settings Settings::load(const std::string& path) {
    Settings s;
    if (path.empty()) return s;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::error("settings file " + path + " cannot be read; using the defaults");
        return s;
    }
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::error("settings file " + path + " is not a JSON object; using the defaults");
        return s;
    }
    s.raw = std::move(doc);
    auto dk = s.raw.find("developer_keys");
    if (dk != s.raw.end() && dk->is_boolean()) s.developerKeys = dk->get<bool>();
    const nlohmann::json& display = s.section("display");
    auto number = [&](const char* key, double lo, double hi) -> double {
        auto it = display.find(key);
        if (it == display.end()) return 0.0;
        if (!it->is_number() || it->get<double>() < lo || it->get<double>() > hi) {
            Log::error(std::string("settings: display.") + key + " must be a number from " + std::to_string(lo) +
                       " to " + std::to_string(hi) + "; ignored");
            return 0.0;
        }
        return it->get<double>();
    };
    s.display.width = static_cast<int>(number("width", 64, 8192));
    s.display.height = static_cast<int>(number("height", 64, 8192));
    s.display.dpi = static_cast<float>(number("dpi", 0, 2000));
    s.display.notchInset = static_cast<float>(number("notch_inset", 0, 1000));
    auto gles = s.raw.find("gles");
    if (gles != s.raw.end() && gles->is_boolean()) s.gles = gles->get<bool>();
    return s;
}

}  // namespace sp
