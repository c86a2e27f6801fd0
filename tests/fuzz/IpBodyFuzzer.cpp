// Feeds arbitrary answers of the device service to the backend client's IP parse and checks it
// against a plain reading of its rule: the text between the first and the second ":" (or the end),
// less its first character and the last one or two.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "backend/API_Manager.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    for (std::size_t drop : {std::size_t{1}, std::size_t{2}}) {
        // The rule, read character by character.
        std::string segment;
        int colons = 0;
        for (char c : body) {
            if (c == ':') {
                if (++colons == 2) break;
                continue;
            }
            if (colons == 1) segment += c;
        }
        const bool raises = colons == 0 || segment.size() < drop + 1;
        try {
            const std::string ip = ORVETH::OV::API_Manager::ParseIpBody(body, drop);
            check(!raises);
            check(ip == segment.substr(1, segment.size() - 1 - drop));
            check(ip.find(':') == std::string::npos);
        } catch (const std::out_of_range&) {
            check(raises);
        }
    }
    return 0;
}
