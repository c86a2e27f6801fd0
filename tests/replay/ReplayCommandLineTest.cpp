// --record and --replay through the real binary: a bot run with ads from a saved game, replayed
// after the save is gone; a recording cut by kill -9; damaged, foreign and other-version files;
// options a replay takes from its file.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/GameProcess.h"
#include "engine/replay/ReplayFormat.h"
#include "engine/replay/ReplayReader.h"
#include "support/TestWorld.h"

namespace sp::test {
namespace {

// A report without its wall clock.
nlohmann::json withoutWall(const std::string& out) {
    nlohmann::json j = lastLineJson(out);
    // The wall time differs from run to run, so it would spoil a comparison of two otherwise equal
    // reports.
    j.erase("wall_seconds");
    return j;
}

// The folder is made along with the fixture object and removed in TearDown, so the files of one
// test cannot be found by the next.
class ReplayCommandLine : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_ = makeTempDir();
};

TEST_F(ReplayCommandLine, ABotRunFromASavedGameReplaysToTheSameReportWithoutItsSave) {
    writeBytes(file("settings.json"), R"({"ads": {"start_without_backend": true, "bot_reward_press_seconds": 40}})");
    const std::string save = file("prefs.db");
    // A saved game to start from: two minutes of play.
    ASSERT_EQ(GameProcess::run({"--headless", "--autoplay", "--seconds", "120", "--seed", "7", "--save", save}).status, 0);
    // Plays on from the save with another seed, so the recording has to carry the starting state
    // as well as the session.
    const GameProcess::Result recorded =
        GameProcess::run({"--headless", "--autoplay", "--seconds", "300", "--seed", "8", "--save", save, "--settings",
                          file("settings.json"), "--record", file("bot.sprp"), "--report"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const nlohmann::json expected = withoutWall(recorded.out);
    ASSERT_TRUE(expected.is_object());
    // Makes sure that ads and purchases really happened; otherwise equal reports would say nothing
    // about replaying them.
    EXPECT_GT(expected["ads_shown"].get<int>(), 0);
    EXPECT_GT(expected["purchases"].get<int>(), 0);
    // The replay reads neither the save nor the settings file: both are gone.
    std::filesystem::remove(save);
    std::filesystem::remove(file("settings.json"));
    // Listed after the two removals, so the later comparison shows only what the replay itself
    // adds or deletes.
    const auto before = listFolder(dir_.string());
    const GameProcess::Result again = GameProcess::run({"--headless", "--replay", file("bot.sprp"), "--report"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(withoutWall(again.out), expected);
    EXPECT_FALSE(has(again.err, "warning"));
    EXPECT_EQ(listFolder(dir_.string()), before);  // nothing written
}

TEST_F(ReplayCommandLine, ARecordingCutByKillNineReplaysUpToItsLastFrame) {
    const std::string path = file("killed.sprp");
    {
        // No --seconds is given here; the kill below is what ends the run.
        GameProcess game({{"--headless", "--autoplay", "--seed", "9", "--save", file("k.db"), "--record", path}, {}, false});
        // Until a few hundred kilobytes are written (a few minutes of game time).
        for (int i = 0; i < 600; ++i) {
            std::error_code ec;
            // The file may not exist yet. file_size then sets ec and returns the largest possible
            // value, which would pass the size check, so !ec is needed too.
            if (std::filesystem::file_size(path, ec) > 300000 && !ec) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // SIGKILL cannot be caught, so the game gets no chance to finish the file with its end
        // mark.
        game.signal(SIGKILL);
        EXPECT_EQ(game.wait().status, -1);
    }
    ReplayRecord record;
    ReplayReadError error;
    ASSERT_TRUE(ReplayReader::load(path, record, &error)) << error.message;
    // A missing end mark is not a read error: load succeeds with the whole frames and reports the
    // cut through complete.
    EXPECT_FALSE(record.complete);
    // Guards against a trivially short recording: 1000 frames are about 16.7 seconds at 60 frames
    // per second.
    ASSERT_GT(record.frames.size(), 1000u);
    const GameProcess::Result again = GameProcess::run({"--headless", "--replay", path, "--report"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(has(again.err, "was cut off (no end mark); replayed its " + std::to_string(record.frames.size()) +
                                   " whole frames"))
        << again.err;
    EXPECT_FALSE(has(again.err, "left the record"));
    const nlohmann::json report = lastLineJson(again.out);
    EXPECT_EQ(report["frames"].get<int64_t>(), static_cast<int64_t>(record.frames.size()));
    // The tolerance is well below the length of one frame, about 0.0167 seconds, so a single lost
    // frame would fail.
    EXPECT_NEAR(report["game_seconds"].get<double>(), static_cast<double>(record.frames.size()) / 60.0, 0.002);
}

// One way to spoil a good recording: name labels the failure output, spoil edits the bytes in
// place, and message is a part of the expected error text.
struct BadReplay {
    const char* name;
    std::function<void(std::string&)> spoil;
    const char* message;
};

TEST_F(ReplayCommandLine, DamagedForeignAndOtherVersionFilesStopWithStatusTwo) {
    const std::string good = file("good.sprp");
    ASSERT_EQ(GameProcess::run({"--headless", "--autoplay", "--seconds", "20", "--seed", "1", "--save", file("g.db"),
                                "--record", good})
                  .status,
              0);
    const std::string bytes = readBytes(good);
    // Byte 8 holds the format version, and the header text starts at byte 19, so byte 24 lies
    // inside it. The middle of the file falls among the frames. XOR with 0x10 flips one bit, so
    // the byte changes whatever it held.
    const std::vector<BadReplay> cases = {
        {"another version", [](std::string& b) { b[8] = 7; }, "has format version 7; this build reads version 1"},
        {"a damaged frame", [](std::string& b) { b[b.size() / 2] ^= 0x10; }, "the replay file is damaged at frame "},
        {"a damaged header", [](std::string& b) { b[24] ^= 0x10; }, "the replay file is damaged in its header"},
        {"not a replay", [](std::string& b) { b = "{\"json\": true}"; }, "not a replay file"},
        {"another game version", [](std::string& b) {
             // The header names the game that wrote it: another one, with the header's checksum made anew.
             const size_t at = b.find("sunpetal-diner ");
             // In a lambda this returns from the lambda only; the loop below still runs, but the
             // test has already failed.
             ASSERT_NE(at, std::string::npos);
             // The searched text is 15 characters long, so this is the first character of the
             // version. It becomes 9, or 8 if it was 9 already, which changes the version but not
             // the header's length.
             b[at + 15] = b[at + 15] == '9' ? '8' : '9';
             uint32_t length = 0;
             // The length is stored low byte first from byte 11: 2C 01 00 00 gives 300. The cast
             // to unsigned char keeps bytes above 7F from being sign-extended into the higher
             // bits.
             for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(static_cast<unsigned char>(b[11 + i])) << (8 * i);
             const uint32_t crc = replay_format::crc32(b.data() + 19, length);
             // Writes the new checksum back in the same byte order. Without it the file would be
             // rejected as damaged before its game version mattered.
             for (int i = 0; i < 4; ++i) b[15 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
         }, "which cannot replay it exactly"},
    };
    for (const BadReplay& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils a fresh copy, so the damage does not add up.
        std::string spoilt = bytes;
        c.spoil(spoilt);
        writeBytes(file("bad.sprp"), spoilt);
        const GameProcess::Result r = GameProcess::run({"--headless", "--replay", file("bad.sprp"), "--report"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(has(r.err, std::string("replay: ") + file("bad.sprp") + ": ")) << r.err;
        EXPECT_TRUE(has(r.err, c.message)) << r.err;
        // Even with --report, a refused file must leave standard output empty.
        EXPECT_EQ(r.out, "");
    }
    const GameProcess::Result missing = GameProcess::run({"--headless", "--replay", file("none.sprp")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(has(missing.err, "no replay file at " + file("none.sprp")));
}

TEST_F(ReplayCommandLine, AReplayTakesItsSessionFromTheFile) {
    // a.sprp is not created in this test, so getting this message instead of the one for a missing
    // file shows that the options are checked first.
    for (const char* option : {"--seed=1", "--autoplay", "--save=x.db", "--settings=s.json", "--seconds=5", "--record=y.sprp"}) {
        SCOPED_TRACE(option);
        const GameProcess::Result r = GameProcess::run({"--headless", "--replay", file("a.sprp"), option});
        EXPECT_EQ(r.status, 2);
        // Cuts the value off, so --seed=1 becomes --seed. For --autoplay, find returns npos and
        // substr keeps the whole text.
        const std::string name = std::string(option).substr(0, std::string(option).find('='));
        EXPECT_TRUE(has(r.err, "--replay takes the session from its file; " + name + " cannot be given with it")) << r.err;
    }
    // The folder does not exist, so the recording cannot be opened, and the run must stop with
    // status 2 instead of playing unrecorded.
    const GameProcess::Result unwritable =
        GameProcess::run({"--headless", "--seconds", "1", "--save", file("u.db"), "--record", "/nonexistent-dir/r.sprp"});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_TRUE(has(unwritable.err, "cannot write the replay file /nonexistent-dir/r.sprp")) << unwritable.err;
}

}  // namespace
}  // namespace sp::test
