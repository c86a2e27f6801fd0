/*
 * Pins down sp::urlEscape in two ways: a table of exact pairs fixes how escapes are spelled, and a
 * sweep over the 256 byte values fixes which bytes get escaped.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/net/UrlEscape.h"

namespace {

struct EscapeCase {
    std::string in;
    std::string out;
};

class UrlEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(UrlEscape, EscapesByteByByte) { EXPECT_EQ(sp::urlEscape(GetParam().in), GetParam().out); }

// The control-byte case passes its length, 3, because a plain literal would end at its leading
// zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlEscape,
    ::testing::Values(EscapeCase{"", ""}, EscapeCase{"abcXYZ019-_.~*()", "abcXYZ019-_.~*()"},
                      EscapeCase{"a b", "a+b"}, EscapeCase{"+", "%2b"},
                      EscapeCase{"@&;:<>=?\"'/\\!#%+$,{}|^[]`", "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
                      EscapeCase{std::string("\x00\x1f\x7f", 3), "%00%1f%7f"},
                      EscapeCase{"é", "%c3%a9"}, EscapeCase{"\xff", "%ff"},
                      EscapeCase{"Sunpetal Diner/1.4.2 (Linux; Android 12) ExoPlayerLib/F2.11",
                                 "Sunpetal+Diner%2f1.4.2+(Linux%3b+Android+12)+ExoPlayerLib%2fF2.11"}));

TEST(UrlEscapeAllBytes, OnlyTheListedPrintableBytesAreKept) {
    const std::string escaped = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
    for (int b = 0; b < 256; ++b) {
        const std::string in(1, static_cast<char>(b));
        const std::string out = sp::urlEscape(in);
        // Space comes first: 0x20 is in the printable range and not in the list, so the last
        // branch would expect it unchanged. Escapes are checked by length alone, % plus two
        // digits.
        if (b == ' ') EXPECT_EQ(out, "+");
        else if (b < 0x20 || b > 0x7E || escaped.find(static_cast<char>(b)) != std::string::npos) EXPECT_EQ(out.size(), 3u) << b;
        else EXPECT_EQ(out, in) << b;
    }
}

}  // namespace
