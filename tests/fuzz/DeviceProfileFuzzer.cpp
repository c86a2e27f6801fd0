// Feeds arbitrary bytes as a device profile: through the settings check (the shipped path) and
// straight into the phone bridge's stand-in, whose reader skips what it does not understand.
// Neither may crash, and a profile the settings accept loads and answers afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/Settings.h"
#include "engine/device/JavaBridge.h"
#include "engine/device/JavaException.h"
#include "engine/json/JsonError.h"
#include "engine/json/JsonNode.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sp::JavaBridge bridge;
    try {
        bridge.loadProfile(sp::JsonNode::parse(text));
    } catch (const sp::JsonError&) {
        // Not JSON: the caller reports it.
    }
    try {
        const sp::Settings s = sp::Settings::parse("{\"device\": " + std::string(text) + "\n}");
        sp::JavaBridge checked;
        checked.loadProfile(sp::JsonNode::parse(s.device.dump()));
        // Everything the profile names is there to be asked for.
        const nlohmann::json classes = s.device.value("classes", nlohmann::json::object());
        for (const auto& [name, members] : classes.items()) {
            if (s.device.contains("remove_classes")) break;
            try {
                const sp::JavaClass cls = checked.findClass(name);
                const nlohmann::json fields = members.value("fields", nlohmann::json::object());
                for (const auto& [field, value] : fields.items()) {
                    if (!value.is_object() || !value.contains("throws")) (void)checked.staticField(cls, field);
                }
            } catch (const sp::JavaException&) {
                check(false);
            }
        }
    } catch (const sp::SettingsError& e) {
        check(e.what()[0] != '\0');
    }
    return 0;
}
