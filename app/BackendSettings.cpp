/*
 * Turns the "services" and "remote_config" JSON sections into settings structs. Each reader first
 * runs onlyKeys, which settles that the section is an object with known keys, then reads the keys
 * that are present through helpers for text, URLs and durations. The first bad value throws
 * BackendSettingsError through bad(), so a caller never receives a partly filled struct. Keys left
 * out keep the struct's defaults.
 */
#include "app/BackendSettings.h"

#include <initializer_list>
#include <string_view>

#include "engine/net/RestClient.h"
#include "engine/remote_config/RemoteConfigSdk.h"

namespace sp {
namespace {

using nlohmann::json;

// Being [[noreturn]], it lets the helpers go on after a failed check without an else or a return.
[[noreturn]] void bad(const std::string& key, const std::string& why) {
    throw BackendSettingsError("\"" + key + "\" " + why);
}

// The name doubles as the path prefix: an entry "port" in services is reported as "services.port".
void onlyKeys(const json& section, const std::string& name, std::initializer_list<std::string_view> known) {
    if (!section.is_object()) bad(name, "must be an object");
    for (const auto& [key, value] : section.items()) {
        bool ok = false;
        for (std::string_view k : known) ok = ok || key == k;
        if (!ok) bad(name + "." + key, "is not a known key");
    }
}

// An empty text passes here; callers that need content test for it themselves.
std::string text(const json& value, const std::string& key) {
    if (!value.is_string()) bad(key, "must be a string");
    return value.get<std::string>();
}

// "" (none) or a URL the REST client accepts.
std::string url(const json& value, const std::string& key) {
    std::string out = text(value, key);
    std::string why;
    // The empty text is let through before urlAllowed is asked, because it means that no address
    // is set.
    if (!out.empty() && !RestClient::urlAllowed(out, &why)) bad(key, "is not usable: " + why);
    return out;
}

double seconds(const json& value, const std::string& key) {
    if (!value.is_number()) bad(key, "must be a number");
    const double s = value.get<double>();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well. 0 is refused, 3600 accepted.
    if (!(s > 0.0 && s <= 3600.0)) bad(key, "must be more than 0 and at most 3600");
    return s;
}

}  // namespace

ServicesSettings readServicesSettings(const json& section) {
    onlyKeys(section, "services",
             {"device_service", "game_data_server", "ca_file", "connect_timeout_seconds", "timeout_seconds"});
    ServicesSettings out;
    // The contains test must come first: operator[] on a const object has undefined behaviour for
    // an absent key.
    if (section.contains("device_service")) out.deviceService = url(section["device_service"], "services.device_service");
    if (section.contains("game_data_server"))
        out.gameDataServer = url(section["game_data_server"], "services.game_data_server");
    if (section.contains("ca_file")) {
        out.caFile = text(section["ca_file"], "services.ca_file");
        if (out.caFile.empty()) bad("services.ca_file", "must name a file");
        // Checked here, at start-up, with the reader the REST client uses: a FIFO, a folder, a device or
        // a file without a certificate stops the game with the reason instead of failing every request.
        std::string pem, why;
        // Only the verdict and the reason are used; the loaded pem text is dropped, and the
        // settings keep the path.
        if (!RestClient::loadCaFile(out.caFile, pem, &why))
            bad("services.ca_file", "names a file that cannot be used (" + out.caFile + "): " + why);
    }
    if (section.contains("connect_timeout_seconds"))
        out.connectTimeoutSeconds = seconds(section["connect_timeout_seconds"], "services.connect_timeout_seconds");
    if (section.contains("timeout_seconds"))
        out.timeoutSeconds = seconds(section["timeout_seconds"], "services.timeout_seconds");
    return out;
}

RemoteConfigSettings readRemoteConfigSettings(const json& section) {
    onlyKeys(section, "remote_config", {"url", "values", "dependencies"});
    RemoteConfigSettings out;
    if (section.contains("url")) out.url = url(section["url"], "remote_config.url");
    if (section.contains("values")) {
        const json& values = section["values"];
        if (!values.is_object()) bad("remote_config.values", "must be an object of key to text");
        std::map<std::string, std::string> map;
        for (const auto& [key, value] : values.items()) map[key] = text(value, "remote_config.values." + key);
        // Assigned even when the map is empty, so "values": {} stays distinct from a section
        // without values.
        out.values = std::move(map);
    }
    if (section.contains("dependencies")) {
        out.dependencies = text(section["dependencies"], "remote_config.dependencies");
        // The name is checked here but stored as text.
        if (!RemoteConfigSdk::statusFromName(out.dependencies))
            bad("remote_config.dependencies", "must be one of available, missing, disabled, outdated, other");
    }
    return out;
}

}  // namespace sp
