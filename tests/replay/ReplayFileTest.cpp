// The replay file: what the writer puts in comes back from the reader, and a damaged, cut-off or
// foreign file is told apart.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/replay/ReplayFormat.h"
#include "engine/replay/ReplayReader.h"
#include "engine/replay/ReplayWriter.h"
#include "support/TempFolder.h"

namespace sp {
namespace {

// One fixed script of records, in which each value depends only on the frame number, is written
// through ReplayWriter, so a test can work out what a frame must hold instead of storing it. Tests
// then take one of two ways back: load reads the file by its path, while parse takes bytes that a
// test may first shorten or spoil. All files share one temporary folder, made on the first call
// and kept until the program exits, so each test needs its own file name.
std::string tempPath(const std::string& name) {
    static const test::TempFolder folder;
    return folder.file(name).string();
}

// Binary mode keeps the bytes exactly as stored, which the offsets used in the damage cases depend
// on.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The values sit at the edges of their types: a seed with its top bit set, the lowest 32-bit
// integer, a text with a nul inside and an entry that carries no value.
ReplayHeader sampleHeader() {
    ReplayHeader h;
    h.gameVersion = "sunpetal-diner 9.9";
    h.seed = 0xFEEDFACECAFEBEEFull;
    h.setup = R"({"autoplay":true})";
    h.checkPeriod = 60;
    // The lowest int is written as a subtraction because 2147483648 alone does not fit in an int.
    // The next entry passes its length, 3 + 1 + 8 = 12, since a plain C string would end at the
    // nul.
    h.save = {{"MoneyAmount", ReplaySaveEntry::Kind::Int, -2147483647 - 1, ""},
              {"Sound", ReplaySaveEntry::Kind::Text, 0, std::string("off\0with nul", 12)},
              {"odd", ReplaySaveEntry::Kind::Other, 0, ""}};
    return h;
}

// Writes frames frames of every record kind; returns the path.
std::string writeSample(const std::string& name, int frames, bool finish) {
    const std::string path = tempPath(name);
    std::string error;
    auto w = ReplayWriter::create(path, sampleHeader(), &error);
    EXPECT_TRUE(w) << error;
    for (int f = 0; f < frames; ++f) {
        // Both calls fall in frame 3 and come before its input, so the reader must return them in
        // this order among the steps before the frame.
        if (f == 3) w->pause(true);
        if (f == 3) w->pause(false);
        if (f % 10 == 0) w->screen(ReplayScreen{540.f, 960.f, 420.f, 1.f, 2.f, 3.f, 110.f});
        // Halves and small whole numbers are exact in a float, so tests can compare x with 10.5 +
        // f for equality.
        w->input(ReplayInput{ReplayInput::Kind::Move, 10.5f + static_cast<float>(f), 20.25f, 0});
        if (f == 5) w->input(ReplayInput{ReplayInput::Kind::Key, 0.f, 0.f, 3});
        if (f == 7) w->answer(ReplayAnswer{2, false, 503, "", "HTTP 503", "  at send"});
        if (f == 8) w->answer(ReplayAnswer{3, true, 200, std::string(5000, 'x'), "", ""});
        if (f == 9) w->adOutcome(ReplayAdOutcome{2, true, 1});
        // Frames 3, 7, 11 and so on get a check; the unsigned product wraps, which spreads even
        // small frame numbers over all 64 bits.
        if (f % 4 == 3) w->check(static_cast<uint64_t>(f) * 0x9E3779B97F4A7C15ull);
        // Frames 0 to 19 share one step and later ones another, so the file holds runs of equal
        // steps as well as a change.
        w->endFrame(f < 20 ? 1.f / 60.f : 0.0123f);
    }
    if (finish) w->finish();
    return path;
}

TEST(ReplayFile, EveryRecordComesBackAsWritten) {
    const std::string path = writeSample("all.sprp", 50, true);
    ReplayRecord r;
    ReplayReadError e;
    ASSERT_TRUE(ReplayReader::load(path, r, &e)) << e.message;
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.header.gameVersion, "sunpetal-diner 9.9");
    EXPECT_EQ(r.header.seed, 0xFEEDFACECAFEBEEFull);
    EXPECT_EQ(r.header.setup, R"({"autoplay":true})");
    EXPECT_EQ(r.header.checkPeriod, 60u);
    ASSERT_EQ(r.header.save.size(), 3u);
    EXPECT_EQ(r.header.save[0].number, -2147483647 - 1);
    EXPECT_EQ(r.header.save[1].text, std::string("off\0with nul", 12));
    EXPECT_EQ(r.header.save[2].kind, ReplaySaveEntry::Kind::Other);
    ASSERT_EQ(r.frames.size(), 50u);
    EXPECT_EQ(r.frames[0].dt, 1.f / 60.f);
    EXPECT_EQ(r.frames[19].dt, 1.f / 60.f);
    // Frame 20 is the first with the new step; an error of one frame in carrying a step forward
    // would show here or at frame 19.
    EXPECT_EQ(r.frames[20].dt, 0.0123f);
    EXPECT_EQ(r.frames[49].dt, 0.0123f);
    ASSERT_EQ(r.frames[3].before.size(), 2u);
    EXPECT_EQ(r.frames[3].before[0].kind, ReplayBeforeStep::Kind::Pause);
    EXPECT_EQ(r.frames[3].before[1].kind, ReplayBeforeStep::Kind::Resume);
    ASSERT_EQ(r.frames[10].before.size(), 1u);
    EXPECT_EQ(r.frames[10].before[0].screen, (ReplayScreen{540.f, 960.f, 420.f, 1.f, 2.f, 3.f, 110.f}));
    ASSERT_EQ(r.frames[5].input.size(), 2u);
    EXPECT_EQ(r.frames[5].input[0].x, 15.5f);
    EXPECT_EQ(r.frames[5].input[0].y, 20.25f);
    EXPECT_EQ(r.frames[5].input[1].kind, ReplayInput::Kind::Key);
    EXPECT_EQ(r.frames[5].input[1].key, 3);
    ASSERT_EQ(r.frames[7].answers.size(), 1u);
    EXPECT_FALSE(r.frames[7].answers[0].ok);
    EXPECT_EQ(r.frames[7].answers[0].status, 503);
    EXPECT_EQ(r.frames[7].answers[0].message, "HTTP 503");
    EXPECT_EQ(r.frames[8].answers[0].body, std::string(5000, 'x'));
    EXPECT_EQ(r.frames[9].ads.at(0), (ReplayAdOutcome{2, true, 1}));
    EXPECT_EQ(r.frames[7].check, 7ull * 0x9E3779B97F4A7C15ull);
    // 8 % 4 is 0, so no check was written, and the reader must leave it unset rather than carry
    // over the one from frame 7.
    EXPECT_FALSE(r.frames[8].check);
}

// A kill while a block was being written leaves part of a block: every frame before it replays.
TEST(ReplayFile, ACutOffFileKeepsEveryWholeFrame) {
    const std::string path = writeSample("cut.sprp", 40, false);
    const std::string whole = bytesOf(path);
    ReplayRecord full;
    ASSERT_TRUE(ReplayReader::parse(whole, full, nullptr));
    EXPECT_FALSE(full.complete);
    EXPECT_EQ(full.frames.size(), 40u);
    // Cut anywhere after the header: never an error, never a frame that was not written whole.
    size_t previous = 0;
    // The first pass uses the whole file and sets previous; the 599 after it each drop one more
    // byte, so the frame count may stay or fall but not rise.
    for (size_t cut = whole.size(); cut > whole.size() - 600; --cut) {
        ReplayRecord r;
        ReplayReadError e;
        ASSERT_TRUE(ReplayReader::parse(std::string_view(whole).substr(0, cut), r, &e)) << cut << ": " << e.message;
        EXPECT_FALSE(r.complete);
        EXPECT_LE(r.frames.size(), 40u);
        if (cut < whole.size()) {
            EXPECT_LE(r.frames.size(), previous);
        }
        previous = r.frames.size();
        for (size_t f = 0; f < r.frames.size(); ++f) EXPECT_EQ(r.frames[f].input.at(0).x, 10.5f + static_cast<float>(f));
    }
    // Without this the loop could pass even if no cut had reached a frame.
    EXPECT_LT(previous, 40u);
}

// One way to spoil a good file: spoil edits a copy in place, and message is a part of the reason
// the reader must give.
struct BadFile {
    const char* name;
    std::function<void(std::string&)> spoil;
    const char* message;
};

TEST(ReplayFile, DamagedForeignAndOtherVersionFilesAreRefusedWithAReason) {
    const std::string good = bytesOf(writeSample("good.sprp", 30, true));
    const size_t headerEnd = [&] {
        uint32_t len = 0;
        // The header block's length is stored lowest byte first, after the block's kind byte: 2C
        // 01 00 00 would give 44 + 256 = 300. The cast to unsigned char stops bytes above 7F from
        // being sign-extended into the higher bits.
        for (int i = 0; i < 4; ++i) len |= static_cast<uint32_t>(static_cast<unsigned char>(good[11 + i])) << (8 * i);
        return replay_format::kPrefixBytes + replay_format::kBlockHeadBytes + len;
    }();
    // A checksum covers a whole block, so damage is reported by block: a byte 40 from the end of
    // this 30-frame file is expected to name frame 3. The junk block carries a correct checksum,
    // so it gets past that test and must be refused for what it holds.
    const std::vector<BadFile> cases = {
        {"empty", [](std::string& b) { b.clear(); }, "not a replay file"},
        {"another file", [](std::string& b) { b = "SQLite format 3" + std::string(100, '\0'); }, "not a replay file"},
        {"version 2", [](std::string& b) { b[8] = 2; }, "format version 2; this build reads version 1"},
        {"version 0", [](std::string& b) { b[8] = 0; }, "format version 0"},
        {"a byte of the header", [](std::string& b) { b[20] ^= 0x40; }, "damaged in its header"},
        {"the header cut", [](std::string& b) { b.resize(20); }, "its header is cut off"},
        {"a byte of a frame", [&](std::string& b) { b[headerEnd + 30] ^= 1; }, "damaged at frame 0 (a block's checksum does not match)"},
        {"a later block", [&](std::string& b) { b[b.size() - 40] ^= 1; }, "damaged at frame 3 (a block's checksum does not match)"},
        {"junk after the end", [](std::string& b) {
             std::string block;
             replay_format::putU8(block, replay_format::kFramesBlock);
             replay_format::putU32(block, 1);
             const char one = replay_format::kFrameSameStep;
             replay_format::putU32(block, replay_format::crc32(&one, 1));
             block += one;
             b += block;
         }, "a record cannot be read"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so damage does not add up.
        std::string bytes = good;
        c.spoil(bytes);
        ReplayRecord r;
        ReplayReadError e;
        EXPECT_FALSE(ReplayReader::parse(bytes, r, &e));
        EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
    }
}

TEST(ReplayFile, BlocksCarryTheStandardCrc32) {
    // This is the published check value of CRC-32 for these nine digits; a different polynomial,
    // bit order or final inversion would miss it.
    EXPECT_EQ(replay_format::crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(replay_format::crc32("", 0), 0u);
    const std::string long_(1000, 'a');
    EXPECT_EQ(replay_format::crc32(long_.data(), long_.size()), 0x9A38DA03u);  // as zlib's crc32
}

TEST(ReplayFile, AFileThatCannotBeWrittenOrReadIsAnError) {
    std::string error;
    EXPECT_FALSE(ReplayWriter::create("/nonexistent-folder/x.sprp", sampleHeader(), &error));
    EXPECT_NE(error.find("cannot write the replay file /nonexistent-folder/x.sprp"), std::string::npos);
    ReplayRecord r;
    ReplayReadError e;
    EXPECT_FALSE(ReplayReader::load("/nonexistent-folder/x.sprp", r, &e));
    EXPECT_EQ(e.message, "no replay file at /nonexistent-folder/x.sprp");
    // A folder exists but cannot be a replay, so it needs a reason other than the one for a
    // missing path.
    EXPECT_FALSE(ReplayReader::load(std::filesystem::temp_directory_path().string(), r, &e));
    EXPECT_NE(e.message.find("is not a regular file"), std::string::npos);
}

}  // namespace
}  // namespace sp
