// Reads arbitrary bytes as a replay file, as they are and with every block's CRC made right (so
// mutations inside a block reach the record reader). Whatever they hold: no crash, no read past
// the data; a file that reads is written again record by record and reads back the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/replay/ReplayFormat.h"
#include "engine/replay/ReplayReader.h"
#include "engine/replay/ReplayWriter.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::string gPath;

// The bytes with each whole block's CRC field set to its payload's CRC.
std::string withRightCrcs(std::string b) {
    using namespace sp::replay_format;
    size_t at = kPrefixBytes;
    while (at + kBlockHeadBytes <= b.size()) {
        uint32_t len = 0;
        for (int i = 0; i < 4; ++i) len |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1 + i])) << (8 * i);
        if (b.size() - at - kBlockHeadBytes < len) break;
        const uint32_t crc = crc32(b.data() + at + kBlockHeadBytes, len);
        for (int i = 0; i < 4; ++i) b[at + 5 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
        at += kBlockHeadBytes + len;
    }
    return b;
}

void roundTrip(std::string_view bytes) {
    using namespace sp;

    ReplayRecord record;
    ReplayReadError error;
    const bool ok = ReplayReader::parse(bytes, record, &error);
    check(ok || !error.message.empty());
    if (!ok) return;

    std::string why;
    auto writer = ReplayWriter::create(gPath, record.header, &why);
    check(writer != nullptr);
    for (const ReplayFrame& f : record.frames) {
        for (const ReplayBeforeStep& b : f.before) {
            if (b.kind == ReplayBeforeStep::Kind::Screen) writer->screen(b.screen);
            else writer->pause(b.kind == ReplayBeforeStep::Kind::Pause);
        }
        for (const ReplayInput& e : f.input) writer->input(e);
        for (const ReplayAnswer& a : f.answers) writer->answer(a);
        for (const ReplayAdOutcome& o : f.ads) writer->adOutcome(o);
        if (f.check) writer->check(*f.check);
        writer->endFrame(f.dt);
    }
    if (record.complete) writer->finish();
    writer.reset();

    ReplayRecord again;
    check(ReplayReader::load(gPath, again, &error));
    check(again.complete == record.complete);
    check(again.header.seed == record.header.seed && again.header.setup == record.header.setup &&
          again.header.gameVersion == record.header.gameVersion && again.header.save.size() == record.header.save.size());
    check(again.frames.size() == record.frames.size());
    for (size_t i = 0; i < record.frames.size(); ++i) {
        const ReplayFrame& a = record.frames[i];
        const ReplayFrame& b = again.frames[i];
        check(a.dt == b.dt && a.input.size() == b.input.size() && a.answers.size() == b.answers.size() &&
              a.ads == b.ads && a.check == b.check && a.before.size() == b.before.size());
    }
    std::filesystem::remove(gPath);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gPath = (std::filesystem::temp_directory_path() / ("replay-fuzz-" + std::to_string(::getpid()) + ".sprp")).string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    roundTrip(bytes);
    roundTrip(withRightCrcs(bytes));
    return 0;
}
