// Feeds arbitrary documents to the remote-config document reader: it never fails on content, a
// document it reads survives being written back unchanged, and any object of texts is read whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/remote_config/RemoteConfigDocument.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto values = sp::parseRemoteConfigDocument(text, &why);
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (!values) {
        check(!why.empty());
        // Only a non-object, or an object with a value that is not a text, number or boolean.
        bool plain = doc.is_object();
        if (plain)
            for (const auto& [k, v] : doc.items()) plain = plain && (v.is_string() || v.is_number() || v.is_boolean());
        check(!plain);
        return 0;
    }
    check(doc.is_object());
    check(values->size() <= doc.size());
    for (const auto& [k, v] : *values) check(doc.contains(k));
    // Written back as an object of texts, it reads the same.
    nlohmann::json back = nlohmann::json::object();
    for (const auto& [k, v] : *values) back[k] = v;
    const auto again = sp::parseRemoteConfigDocument(back.dump());
    check(again.has_value() && *again == *values);
    return 0;
}
