#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sp {

/// The remote-config document: a JSON object of key to text, such as {"feature_level": "2"}.
/// A number or a boolean member reads as its JSON text ("2", "true"); a member that is null, an
/// object or an array makes the whole document unreadable, and so does anything but an object.
/// Returns the values, or nothing with why in error.
std::optional<std::map<std::string, std::string>> parseRemoteConfigDocument(std::string_view text,
                                                                           std::string* error = nullptr);

}  // namespace sp
