/*
 * Turns session events into tagged records appended to one in-memory string, and moves that string
 * to disk as checksummed blocks. The static factory writes the header itself; from then on flush
 * and finish hand their bytes to writeBlock, the one place that handles a failing file. Records
 * carry no frame number: they belong to the next frame record, so callers must add them in the
 * order they happen and close the frame last. Once finished, the record methods return without
 * doing anything.
 */
#include "engine/replay/ReplayWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/replay/ReplayFormat.h"

namespace sp {

using namespace replay_format;

std::unique_ptr<ReplayWriter> ReplayWriter::create(const std::string& path, const ReplayHeader& header,
                                                   std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = "cannot write the replay file " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // The writer owns the descriptor from here on, so the early return below closes it through the
    // destructor, whose flush finds nothing pending.
    std::unique_ptr<ReplayWriter> w(new ReplayWriter(path, fd));
    std::string prefix(kMagic, sizeof kMagic);
    putU16(prefix, kVersion);
    std::string payload;
    putString(payload, header.gameVersion);
    putU64(payload, header.seed);
    putString(payload, header.setup);
    putVarint(payload, header.checkPeriod);
    // The entry count goes first, as the entries have no end mark of their own.
    putVarint(payload, header.save.size());
    for (const ReplaySaveEntry& e : header.save) {
        putString(payload, e.key);
        putU8(payload, static_cast<uint8_t>(e.kind));
        // The kind byte written just before decides what follows: a number, a text, or nothing for
        // other kinds.
        if (e.kind == ReplaySaveEntry::Kind::Int) putU32(payload, static_cast<uint32_t>(e.number));
        if (e.kind == ReplaySaveEntry::Kind::Text) putString(payload, e.text);
    }
    std::string head = prefix;
    putU8(head, kHeaderBlock);
    putU32(head, static_cast<uint32_t>(payload.size()));
    // The checksum covers the payload alone; the magic, the version and the block head lie outside
    // it.
    putU32(head, crc32(payload.data(), payload.size()));
    head += payload;
    const ssize_t n = ::write(fd, head.data(), head.size());
    if (n != static_cast<ssize_t>(head.size())) {
        if (error) *error = "cannot write the replay file " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // The header does not pass through writeBlock, so its bytes are counted here.
    w->written_ = head.size();
    return w;
}

// Destruction without finish still saves the pending records, but no end mark is written. After a
// failed write fd_ is -1, so the descriptor is not closed twice.
ReplayWriter::~ReplayWriter() {
    flush();
    if (fd_ >= 0) ::close(fd_);
}

void ReplayWriter::pause(bool paused) {
    if (finished_) return;
    putU8(pending_, paused ? kPause : kResume);
    if (paused) flush();
}

void ReplayWriter::screen(const ReplayScreen& s) {
    if (finished_) return;
    putU8(pending_, kScreen);
    for (float v : {s.width, s.height, s.dpi, s.left, s.right, s.bottom, s.top}) putF32(pending_, v);
}

void ReplayWriter::input(const ReplayInput& e) {
    if (finished_) return;
    if (e.kind == ReplayInput::Kind::Key) {
        putU8(pending_, kKey);
        putU8(pending_, e.key);
        return;
    }
    // The pointer record codes must follow kPointerDown in the order of the Kind values: the kind
    // with value 1 is written as kPointerDown + 1. Keys have returned above and take no part in
    // this.
    putU8(pending_, static_cast<uint8_t>(kPointerDown + static_cast<uint8_t>(e.kind)));
    putF32(pending_, e.x);
    putF32(pending_, e.y);
}

void ReplayWriter::answer(const ReplayAnswer& a) {
    if (finished_) return;
    putU8(pending_, kAnswer);
    putVarint(pending_, a.request);
    putU8(pending_, a.ok ? 1 : 0);
    // A status of zero or less is stored as 0. Cast directly, -1 would become
    // 18446744073709551615.
    putVarint(pending_, a.status > 0 ? static_cast<uint64_t>(a.status) : 0);
    putString(pending_, a.body);
    putString(pending_, a.message);
    putString(pending_, a.trace);
}

void ReplayWriter::adOutcome(const ReplayAdOutcome& o) {
    if (finished_) return;
    putU8(pending_, kAdOutcome);
    putU8(pending_, o.format);
    putU8(pending_, o.show ? 1 : 0);
    putU8(pending_, o.outcome);
}

void ReplayWriter::check(uint64_t checksum) {
    if (finished_) return;
    putU8(pending_, kCheck);
    putU64(pending_, checksum);
}

void ReplayWriter::endFrame(float dt) {
    if (finished_) return;
    // An unchanged step costs only the tag. The comparison is exact, so replay gets the very same
    // float back; lastDt_ starts at -1, which makes a first step of 0 or more be written in full.
    if (dt == lastDt_) {
        putU8(pending_, kFrameSameStep);
    } else {
        putU8(pending_, kFrameStep);
        putF32(pending_, dt);
        lastDt_ = dt;
    }
    ++frames_;
    if (++pendingFrames_ >= kFramesPerBlock) flush();
}

void ReplayWriter::flush() {
    // A block need not end on a frame: records after the last frame record (a pause before the
    // next frame) belong to the frame whose record comes in a later block.
    if (pending_.empty()) return;
    if (writeBlock(kFramesBlock, pending_)) pending_.clear();
    pendingFrames_ = 0;
}

void ReplayWriter::finish() {
    if (finished_) return;
    // Records of a frame that was never stepped (a pause just before quitting) go out too; the
    // reader drops them, as they end no frame.
    flush();
    // Whatever a failed flush left behind is dropped, so the last block holds just the end mark
    // and the frame count.
    pending_.clear();
    putU8(pending_, kEnd);
    putVarint(pending_, static_cast<uint64_t>(frames_));
    finished_ = true;
    if (writeBlock(kFramesBlock, pending_)) pending_.clear();
}

// Builds head and payload as one buffer, so that normally a single write call carries the whole
// block. Returns true only when every byte was accepted; callers clear their records on that
// result.
bool ReplayWriter::writeBlock(uint8_t kind, const std::string& payload) {
    if (fd_ < 0) return false;
    std::string block;
    block.reserve(kBlockHeadBytes + payload.size());
    putU8(block, kind);
    putU32(block, static_cast<uint32_t>(payload.size()));
    putU32(block, crc32(payload.data(), payload.size()));
    block += payload;
    // write may take only part of the buffer: if 100 of 300 bytes go out, the next round starts at
    // byte 100 and asks for 200. An interrupted call is simply repeated.
    size_t done = 0;
    while (done < block.size()) {
        const ssize_t n = ::write(fd_, block.data() + done, block.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Log::error("replay: writing " + path_ + " failed (" + std::strerror(errno) + "); recording stops here");
            ::close(fd_);
            // With fd_ at -1, failed() answers true and later calls return at the top, which is
            // why the error is logged once.
            fd_ = -1;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    written_ += block.size();
    return true;
}

}  // namespace sp
