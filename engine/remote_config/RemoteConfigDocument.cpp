/*
 * Turns the text of a remote-config document into a map in a single pass, giving up with a reason
 * at the first member it cannot represent.
 */
#include "engine/remote_config/RemoteConfigDocument.h"

#include <nlohmann/json.hpp>

namespace sp {

std::optional<std::map<std::string, std::string>> parseRemoteConfigDocument(std::string_view text, std::string* error) {
    const auto refuse = [&](std::string why) -> std::optional<std::map<std::string, std::string>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // With exceptions off, malformed text gives a discarded value instead of a throw, so that
    // check has to come first.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return refuse("not JSON");
    if (!doc.is_object()) return refuse("not a JSON object of key to text");
    std::map<std::string, std::string> values;
    for (const auto& [key, value] : doc.items()) {
        if (value.is_string()) {
            values[key] = value.get<std::string>();
        } else if (value.is_number() || value.is_boolean()) {
            // The parsed number is written, not its source spelling: 1.50 becomes "1.5".
            values[key] = value.dump();
        } else {
            return refuse("the value of \"" + key + "\" is not a text, a number or a boolean");
        }
    }
    return values;
}

}  // namespace sp
