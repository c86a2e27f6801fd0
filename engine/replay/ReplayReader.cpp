/*
 * Turns the bytes of a replay file into a ReplayRecord. load() reads the file and hands its bytes
 * to parse(), which checks the prefix and then walks the blocks, testing length and checksum
 * before readHeader() or readRecords() decodes the payload through a Cursor. A file that ends
 * inside a block after the header is accepted with the frames read so far, while a whole block
 * that is damaged is refused.
 */
#include "engine/replay/ReplayReader.h"

#include <fstream>
#include <sstream>

#include "engine/core/FileKind.h"
#include "engine/replay/ReplayFormat.h"

namespace sp {

using namespace replay_format;

namespace {

constexpr size_t kMaxText = 16u << 20;

bool fail(ReplayReadError* error, std::string message) {
    if (error) error->message = std::move(message);
    return false;
}

bool readHeader(Cursor& c, ReplayHeader& h) {
    h.gameVersion = c.string(4096);
    h.seed = c.u64();
    h.setup = c.string(kMaxText);
    const uint64_t period = c.varint();
    // A failed read gives 0 and passes here; the ok() test after the count catches it.
    if (period > 1000000) return false;
    h.checkPeriod = static_cast<uint32_t>(period);
    const uint64_t count = c.varint();
    if (!c.ok() || count > c.left()) return false;  // every entry takes at least two bytes
    h.save.clear();
    for (uint64_t i = 0; i < count && c.ok(); ++i) {
        ReplaySaveEntry e;
        e.key = c.string(kMaxText);
        const uint8_t kind = c.u8();
        if (kind > static_cast<uint8_t>(ReplaySaveEntry::Kind::Text)) return false;
        e.kind = static_cast<ReplaySaveEntry::Kind>(kind);
        // The number is stored as its unsigned bits, so 0xFFFFFFFF comes back as -1. Kind::Other
        // carries a key and nothing more.
        if (e.kind == ReplaySaveEntry::Kind::Int) e.number = static_cast<int32_t>(c.u32());
        if (e.kind == ReplaySaveEntry::Kind::Text) e.text = c.string(kMaxText);
        h.save.push_back(std::move(e));
    }
    // The header has to fill its block exactly; bytes left over are refused.
    return c.ok() && c.atEnd();
}

// Reads the records of one frames block into out, carrying the frame in progress across blocks.
// False when a record cannot be read.
bool readRecords(Cursor& c, ReplayRecord& out, ReplayFrame& current, float& lastDt, bool& ended) {
    while (c.ok() && !c.atEnd()) {
        if (ended) return false;  // nothing may follow the end mark
        const uint8_t tag = c.u8();
        switch (tag) {
            case kFrameSameStep:
            case kFrameStep: {
                // kFrameSameStep keeps the last frame's step, even one from an earlier block.
                // parse() starts lastDt at -1, so a file whose first frame uses this tag fails the
                // next test.
                if (tag == kFrameStep) lastDt = c.f32();
                if (lastDt < 0.f || !(lastDt == lastDt)) return false;  // a first frame needs its step; no NaN
                current.dt = lastDt;
                out.frames.push_back(std::move(current));
                // A moved-from frame has unspecified contents, so a new one is needed to keep this
                // frame's records out of the next.
                current = ReplayFrame{};
                break;
            }
            case kPointerDown:
            case kPointerMove:
            case kPointerUp:
            case kPointerCancel: {
                ReplayInput e;
                // Relies on the tags and ReplayInput::Kind having the same order: kPointerUp gives
                // 0x12 - 0x10 = 2, which is Kind::Up.
                e.kind = static_cast<ReplayInput::Kind>(tag - kPointerDown);
                e.x = c.f32();
                e.y = c.f32();
                current.input.push_back(e);
                break;
            }
            case kKey: {
                ReplayInput e;
                e.kind = ReplayInput::Kind::Key;
                e.key = c.u8();
                current.input.push_back(e);
                break;
            }
            case kPause:
            case kResume: {
                ReplayBeforeStep b;
                b.kind = tag == kPause ? ReplayBeforeStep::Kind::Pause : ReplayBeforeStep::Kind::Resume;
                current.before.push_back(b);
                break;
            }
            case kScreen: {
                ReplayBeforeStep b;
                b.kind = ReplayBeforeStep::Kind::Screen;
                ReplayScreen& s = b.screen;
                // The list follows the order in the file; changing it would swap values without an
                // error.
                for (float* v : {&s.width, &s.height, &s.dpi, &s.left, &s.right, &s.bottom, &s.top}) *v = c.f32();
                current.before.push_back(b);
                break;
            }
            case kAnswer: {
                ReplayAnswer a;
                a.request = c.varint();
                const uint8_t ok = c.u8();
                if (ok > 1) return false;
                a.ok = ok == 1;
                const uint64_t status = c.varint();
                if (status > 100000) return false;
                a.status = static_cast<long>(status);
                a.body = c.string(kMaxText);
                a.message = c.string(kMaxText);
                a.trace = c.string(kMaxText);
                current.answers.push_back(std::move(a));
                break;
            }
            case kAdOutcome: {
                ReplayAdOutcome o;
                o.format = c.u8();
                const uint8_t show = c.u8();
                if (show > 1) return false;
                o.show = show == 1;
                o.outcome = c.u8();
                current.ads.push_back(o);
                break;
            }
            case kCheck:
                // Belongs to the frame in progress, since a check is written ahead of its frame
                // record.
                current.check = c.u64();
                break;
            case kEnd: {
                const uint64_t frames = c.varint();
                // Catches frames blocks that are missing as a whole: the others still pass their
                // checksums, but with 600 frames counted and 540 read the file is refused.
                if (!c.ok() || frames != out.frames.size()) return false;
                ended = true;
                break;
            }
            default:
                return false;
        }
    }
    return c.ok();
}

// Does no bounds check: the caller must know that four bytes are there.
uint32_t le32(const char* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

}  // namespace

bool ReplayReader::parse(std::string_view bytes, ReplayRecord& out, ReplayReadError* error) {
    out = ReplayRecord{};
    if (bytes.size() < kPrefixBytes || bytes.compare(0, sizeof kMagic, std::string_view(kMagic, sizeof kMagic)) != 0)
        return fail(error, "not a replay file");
    const uint16_t version =
        static_cast<uint16_t>(static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8);
    if (version != kVersion)
        return fail(error, "the replay file has format version " + std::to_string(version) + "; this build reads version " +
                               std::to_string(kVersion));
    size_t at = kPrefixBytes;
    bool haveHeader = false;
    // This and the next two variables outlive a block, because a frame's records may begin in one
    // block and end in another.
    ReplayFrame current;
    float lastDt = -1.f;
    bool ended = false;
    while (at < bytes.size()) {
        const size_t frameNo = out.frames.size();
        // The order of the tests matters: the length can be read only once a full block head is
        // known to be there. Subtracting from what is left, rather than adding to the position,
        // avoids overflow. With 100 bytes left, 91 remain after the head, so a length of 92 means
        // the block is cut off.
        if (bytes.size() - at < kBlockHeadBytes || bytes.size() - at - kBlockHeadBytes < le32(bytes.data() + at + 1)) {
            // A block that was being written when the program stopped: the file is cut off here.
            if (!haveHeader) return fail(error, "the replay file is damaged: its header is cut off");
            // Records in current that no frame record has closed are dropped, and complete stays
            // false unless the end mark was already read.
            break;
        }
        const uint8_t kind = static_cast<uint8_t>(bytes[at]);
        const uint32_t length = le32(bytes.data() + at + 1);
        const uint32_t crc = le32(bytes.data() + at + 5);
        const char* payload = bytes.data() + at + kBlockHeadBytes;
        const std::string where = haveHeader ? " at frame " + std::to_string(frameNo) : " in its header";
        if (length > kMaxBlockBytes || crc32(payload, length) != crc)
            return fail(error, "the replay file is damaged" + where + " (a block's checksum does not match)");
        Cursor c(payload, length);
        if (!haveHeader) {
            if (kind != kHeaderBlock || !readHeader(c, out.header))
                return fail(error, "the replay file is damaged in its header");
            haveHeader = true;
        } else {
            // After the first block only frames blocks are accepted, so a second header is an
            // error. On failure out keeps the frames read before it.
            if (kind != kFramesBlock || !readRecords(c, out, current, lastDt, ended))
                return fail(error, "the replay file is damaged" + where + " (a record cannot be read)");
        }
        at += kBlockHeadBytes + length;
    }
    if (!haveHeader) return fail(error, "the replay file is damaged: it has no header");
    out.complete = ended;
    return true;
}

bool ReplayReader::load(const std::string& path, ReplayRecord& out, ReplayReadError* error) {
    const FileKind kind = fileKindAt(path);
    if (kind == FileKind::Missing) return fail(error, "no replay file at " + path);
    if (kind != FileKind::Regular) return fail(error, path + " is not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, "cannot read the replay file " + path);
    std::ostringstream buf;
    // An empty file gives empty bytes, which parse() refuses as not a replay file.
    buf << in.rdbuf();
    std::string bytes = std::move(buf).str();
    if (bytes.size() > kMaxFileBytes) return fail(error, "the replay file " + path + " is larger than 1 GiB");
    return parse(bytes, out, error);
}

}  // namespace sp
