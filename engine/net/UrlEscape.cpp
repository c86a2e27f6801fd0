/*
 * Escapes text in one pass, sorting each byte into one of three cases.
 */
#include "engine/net/UrlEscape.h"

namespace sp {
namespace {

bool escapedPunctuation(unsigned char c) {
    constexpr std::string_view kEscaped = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
    return kEscaped.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string urlEscape(std::string_view text) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Three output bytes per input byte is the worst case, so appending never reallocates.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // As unsigned, the byte 0xC3 gives the digit indexes 12 and 3, hence %c3; a negative char
        // would index outside the table.
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += '+';
        } else if (c < 0x20 || c > 0x7E || escapedPunctuation(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace sp
