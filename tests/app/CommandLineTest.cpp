/*
 * Runs the built game as a separate process through the shell and checks its exit status, its
 * standard output and whether it leaves a save file. Each run is awaited to its end before
 * anything is checked. The report is read as JSON from the last line, so other output may come
 * before it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>

#include "support/TestWorld.h"

namespace {

// The status stays -1 when the command could not be started or did not exit normally.
struct RunResult {
    int status = -1;
    std::string out;
};

RunResult run(const std::string& args) {
    RunResult r;
    // The shell splits the arguments at spaces, so one string can hold several options. Error
    // output is dropped and never shows up in the result.
    const std::string cmd = std::string(SUNPETAL_BINARY) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // Called after the output has been read to its end; it waits for the command and returns its
    // wait status, which still has to be decoded.
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string lastLine(const std::string& s) {
    // Trailing newlines go first, or the last line would be empty: "a\nb\n" gives "b".
    std::string t = s;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const auto pos = t.rfind('\n');
    return pos == std::string::npos ? t : t.substr(pos + 1);
}

TEST(CommandLine, HeadlessRunReportsItsStatisticsAsTheLastLine) {
    auto dir = sp::test::makeTempDir();
    const std::string save = (dir / "x.db").string();
    RunResult r = run("--headless --seconds 5 --seed 1 --save " + save + " --report");
    ASSERT_EQ(r.status, 0) << r.out;
    auto report = nlohmann::json::parse(lastLine(r.out));
    // 5 seconds at 60 frames each.
    EXPECT_EQ(report["frames"], 300);
    EXPECT_EQ(report["game_seconds"], 5);
    EXPECT_EQ(report["money"], 0);
    EXPECT_EQ(report["seed"], 1);
    for (const char* key : {"game_seconds", "frames", "wall_seconds", "seed", "money", "customers_spawned",
                            "customers_served", "dishes_served_player", "dishes_served_waiters", "bills_collected",
                            "purchases", "buy_points_left", "tables_active", "waiters", "ads_shown", "errors"})
        EXPECT_TRUE(report.contains(key)) << key;
    EXPECT_TRUE(std::filesystem::exists(save));
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, AnUnreadableSettingsFileStopsTheGameBeforeAnythingIsSaved) {
    auto dir = sp::test::makeTempDir();
    const std::string settings = (dir / "settings.json").string();
    {
        FILE* f = std::fopen(settings.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("{ not json", f);
        std::fclose(f);
    }
    RunResult r = run("--headless --seconds 1 --seed 2 --settings " + settings + " --save " +
                      (dir / "x.db").string() + " --report");
    EXPECT_EQ(r.status, 2);
    // No report is printed even though one was asked for.
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "x.db"));
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, BadOptionsPrintUsageAndExitWithTwo) {
    // An unknown option, a missing value, text for a number, and a negative seed.
    for (const char* args : {"--bogus", "--seconds", "--seconds abc", "--seed -3", "--stress-tables x"}) {
        EXPECT_EQ(run(args).status, 2) << args;
    }
    RunResult help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
}

}  // namespace
