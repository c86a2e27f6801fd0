// Feeds arbitrary bytes to the settings reader: it either accepts the document or throws
// SettingsError, never anything else, and what it accepts reads the same when written back.
// The sections that other parts read in full then go through their own readers, as at start-up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/AdsSettings.h"
#include "app/BackendSettings.h"
#include "app/Settings.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const sp::Settings s = sp::Settings::parse(text);
        check(s.device.is_null() || s.device.is_object());
        // The accepted values, written back as a document, are accepted again unchanged.
        nlohmann::json back = nlohmann::json::object();
        back["developer_keys"] = s.developerKeys;
        if (!s.device.is_null()) back["device"] = s.device;
        const sp::Settings again = sp::Settings::parse(back.dump());
        check(again.developerKeys == s.developerKeys);
        check(again.device == s.device);
        try {
            if (!s.services.is_null()) (void)sp::readServicesSettings(s.services);
            if (!s.remoteConfig.is_null()) (void)sp::readRemoteConfigSettings(s.remoteConfig);
        } catch (const sp::BackendSettingsError& e) {
            check(e.what()[0] != '\0');
        }
        if (!s.ads.is_null()) {
            sp::AdsSettings ads;
            if (const auto error = sp::AdsSettings::parse(s.ads, ads)) check(!error->empty());
        }
    } catch (const sp::SettingsError& e) {
        check(e.what()[0] != '\0');
    }
    return 0;
}
