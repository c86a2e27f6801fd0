#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace sp {

/// A value of the "services" or "remote_config" section that cannot be used; what() names the key.
class BackendSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The "services" section: where the maker's two web services are and how they are reached.
///
///     "services": { "device_service": "https://127.0.0.1:8443", "game_data_server": "https://127.0.0.1:8443",
///                   "ca_file": "PATH", "connect_timeout_seconds": 5, "timeout_seconds": 15 }
///
/// Every key is optional. With no host (the default) the requests fail like an unreachable server.
/// ca_file is the PEM file of the certificate authorities to trust (default: the system's).
struct ServicesSettings {
    std::string deviceService;
    std::string gameDataServer;
    std::string caFile;
    double connectTimeoutSeconds = 5.0;
    double timeoutSeconds = 15.0;
};

/// The "remote_config" section: what the remote-config SDK's stand-in fetches.
///
///     "remote_config": { "url": "https://127.0.0.1:8443/remote-config",
///                        "values": { "abl_sunpetal_diner": "2" }, "dependencies": "available" }
///
/// url: a JSON object of key to text fetched over the REST client. values: fetched values given
/// locally (they override the document's; with no url they are the whole fetch). With neither, a
/// fetch fails like one without network. dependencies: the status of the SDK's dependency check
/// ("available", "missing", "disabled", "outdated" or "other").
struct RemoteConfigSettings {
    std::string url;
    std::optional<std::map<std::string, std::string>> values;
    std::string dependencies = "available";
};

/// Readers of the two sections: every key is checked (unknown keys, types, ranges, URLs that the
/// REST client would refuse, a CA file that cannot be read). Throw BackendSettingsError.
ServicesSettings readServicesSettings(const nlohmann::json& section);
RemoteConfigSettings readRemoteConfigSettings(const nlohmann::json& section);

}  // namespace sp
