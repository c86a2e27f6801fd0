#pragma once
#include <string>
#include <string_view>

namespace sp {

/// URL-escapes text byte by byte (UTF-8 in, ASCII out): a space becomes "+"; a byte below 0x20 or
/// above 0x7E, and each of  @ & ; : < > = ? " ' / \ ! # % + $ , { } | ^ [ ] `  becomes "%" and two
/// lower-case hexadecimal digits; every other byte, parentheses included, is copied unchanged.
std::string urlEscape(std::string_view text);

}  // namespace sp
