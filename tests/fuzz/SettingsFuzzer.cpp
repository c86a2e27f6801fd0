// Feeds arbitrary bytes to the settings reader: it either accepts the document or throws
// SettingsError, never anything else, and what it accepts reads the same when written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
    } catch (const sp::SettingsError& e) {
        check(e.what()[0] != '\0');
    }
    return 0;
}
