#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sp {

/// The replay file's layout (docs/replay.md has the full description):
///
///   magic "SPREPLAY", u16 format version (little-endian), then blocks.
///   block: u8 kind ('H' header, 'F' frames), u32 payload length, u32 CRC-32 of the payload, payload.
///
/// The header block comes first and once. A frames block holds the records of one or more
/// frames; each frame's records end with its frame record. Records are a tag byte and a payload;
/// numbers are little-endian, counts and lengths unsigned LEB128 varints, floats their IEEE bits.
namespace replay_format {

inline constexpr char kMagic[8] = {'S', 'P', 'R', 'E', 'P', 'L', 'A', 'Y'};
inline constexpr uint16_t kVersion = 1;
inline constexpr size_t kPrefixBytes = 10;      ///< magic + version
inline constexpr size_t kBlockHeadBytes = 9;    ///< kind + length + CRC
inline constexpr uint32_t kMaxBlockBytes = 64u << 20;

enum BlockKind : uint8_t { kHeaderBlock = 'H', kFramesBlock = 'F' };

enum Tag : uint8_t {
    kFrameSameStep = 0x01,  ///< end of a frame whose time step equals the previous frame's
    kFrameStep = 0x02,      ///< end of a frame: f32 time step
    kPointerDown = 0x10,    ///< f32 x, f32 y
    kPointerMove = 0x11,
    kPointerUp = 0x12,
    kPointerCancel = 0x13,
    kKey = 0x14,            ///< u8 key
    kPause = 0x20,          ///< the app went to the background before this frame
    kResume = 0x21,
    kScreen = 0x22,         ///< 7 x f32: width, height, dpi, insets left, right, bottom, top
    kAnswer = 0x30,         ///< varint request, u8 ok, varint status, 3 x string (body, message, trace)
    kAdOutcome = 0x31,      ///< u8 format, u8 show, u8 outcome
    kCheck = 0x40,          ///< u64 state checksum after this frame
    kEnd = 0x7f,            ///< varint frame count: the session ended here (clean close)
};

/// CRC-32 (IEEE 802.3, the zlib one).
uint32_t crc32(const void* data, size_t size);

/// Appends to out.
void putU8(std::string& out, uint8_t v);
void putU16(std::string& out, uint16_t v);
void putU32(std::string& out, uint32_t v);
void putU64(std::string& out, uint64_t v);
void putVarint(std::string& out, uint64_t v);
void putF32(std::string& out, float v);
void putString(std::string& out, std::string_view s);

/// Reads from a byte range; every read checks the bounds and sets ok false instead of reading past.
class Cursor {
public:
    Cursor(const char* data, size_t size) : p_(data), end_(data + size) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return p_ == end_; }
    size_t left() const { return static_cast<size_t>(end_ - p_); }
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    uint64_t varint();
    float f32();
    /// A varint length and that many bytes (at most maxBytes).
    std::string string(size_t maxBytes);

private:
    bool need(size_t n);
    const char* p_;
    const char* end_;
    bool ok_ = true;
};

}  // namespace replay_format
}  // namespace sp
