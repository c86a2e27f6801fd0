/*
 * Converts numbers, floats and strings to the little-endian bytes of a replay file and back, and
 * computes the checksum stored with each block. The put functions append to the caller's string
 * and the Cursor reads mirror them, so both sides must use the same order and widths. A failed
 * Cursor read sticks: it and all later reads return zero or empty, so a caller can read several
 * fields and test ok() once.
 */
#include "engine/replay/ReplayFormat.h"

#include <array>
#include <cstring>

namespace sp::replay_format {
namespace {

// Slicing by 8: eight tables, eight bytes a step (about 1 ns per 8 bytes instead of per byte).
std::array<std::array<uint32_t, 256>, 8> makeCrcTables() {
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    // Entry t[k][i] is t[0][i] pushed on by k zero bytes. It needs t[0] complete, because the
    // inner index can be any byte, so the two loops cannot be merged.
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
    return t;
}

}  // namespace

uint32_t crc32(const void* data, size_t size) {
    static const std::array<std::array<uint32_t, 256>, 8> t = makeCrcTables();
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t c = 0xFFFFFFFFu;
    for (; size >= 8; size -= 8, p += 8) {
        // The running value is folded into the first four bytes. p[0] has seven more bytes behind
        // it in this step and so uses t[7], while p[7] uses t[0]. Building the words by shifts
        // keeps the result independent of the machine's byte order.
        const uint32_t lo = c ^ (static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
        const uint32_t hi = static_cast<uint32_t>(p[4]) | static_cast<uint32_t>(p[5]) << 8 |
                            static_cast<uint32_t>(p[6]) << 16 | static_cast<uint32_t>(p[7]) << 24;
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
            t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    // Takes the zero to seven bytes left over: 13 bytes are one step of eight and five here. Empty
    // input returns 0.
    for (; size > 0; --size, ++p) c = t[0][(c ^ *p) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putU8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }
void putU16(std::string& out, uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void putU32(std::string& out, uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                       static_cast<char>(v >> 24)};
    out.append(b, 4);
}
void putU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void putVarint(std::string& out, uint64_t v) {
    // Seven bits go out per byte, lowest first, with the top bit set while more follow: 300
    // becomes 0xAC 0x02. Zero still writes one byte.
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}
void putF32(std::string& out, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    putU32(out, bits);
}
void putString(std::string& out, std::string_view s) {
    putVarint(out, s.size());
    out.append(s.data(), s.size());
}

bool Cursor::need(size_t n) {
    if (!ok_ || left() < n) {
        ok_ = false;
        return false;
    }
    return true;
}

uint8_t Cursor::u8() {
    if (!need(1)) return 0;
    return static_cast<uint8_t>(*p_++);
}
uint16_t Cursor::u16() {
    uint16_t v = 0;
    if (!need(2)) return 0;
    for (int i = 0; i < 2; ++i) v = static_cast<uint16_t>(v | static_cast<uint16_t>(static_cast<unsigned char>(*p_++)) << (8 * i));
    return v;
}
uint32_t Cursor::u32() {
    uint32_t v = 0;
    if (!need(4)) return 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(*p_++)) << (8 * i);
    return v;
}
uint64_t Cursor::u64() {
    uint64_t v = 0;
    if (!need(8)) return 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(*p_++)) << (8 * i);
    return v;
}
uint64_t Cursor::varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (!need(1)) return 0;
        const auto b = static_cast<unsigned char>(*p_++);
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
    ok_ = false;  // more than ten bytes: not a varint this format writes
    return 0;
}
float Cursor::f32() {
    const uint32_t bits = u32();
    float v = 0.f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
std::string Cursor::string(size_t maxBytes) {
    const uint64_t n = varint();
    // The length is compared as 64 bits before it is narrowed to size_t, so a huge one cannot wrap
    // to a small one. ok() tells a failed read from a genuine empty string.
    if (!ok_ || n > maxBytes || !need(static_cast<size_t>(n))) {
        ok_ = false;
        return {};
    }
    std::string s(p_, static_cast<size_t>(n));
    p_ += n;
    return s;
}

}  // namespace sp::replay_format
