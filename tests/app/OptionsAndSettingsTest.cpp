// The command line and the settings file through the real binary: every option in both forms,
// strict numbers, --version, --help against the README, the settings lookup and bad settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/GameProcess.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

namespace fs = std::filesystem;
using test::GameProcess;
using test::readBytes;
using test::writeBytes;

using test::has;
using test::lastLineJson;

// Gives each test a folder of its own, made in SetUp and removed with its content in TearDown. The
// child processes get their save, settings and output paths inside it, so no test sees what
// another one wrote. SettingsFile reuses it as it is.
class CommandLineTable : public ::testing::Test {
protected:
    void SetUp() override { dir = test::makeTempDir().string(); }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    // A save from a short run, so "nothing changed" can be checked byte for byte.
    std::string savedGame() {
        // The save is made by the first call in a test and reused by later ones, as the folder is
        // new for each test. The failure check is an EXPECT because an ASSERT cannot be used in a
        // function that returns a value.
        const std::string save = file("kept.db");
        if (!fs::exists(save)) {
            const auto r = GameProcess::run({"--headless", "--autoplay", "--seconds", "20", "--seed", "4", "--save", save});
            EXPECT_EQ(r.status, 0);
        }
        return save;
    }
    // Kept as a string, not as a path, because it is joined into command-line arguments and
    // expected messages.
    std::string dir;
};

// Each option with a value, as "--opt value" and as "--opt=value", and what the run shows of it.
struct ValueOption {
    const char* name;
    // Gets the folder so that it can put a file there before the run, as the settings row does. It
    // is called once for each form, after the folder has been emptied. A plain function pointer
    // means that the lambdas can capture nothing, so what they share with check must go through
    // the value.
    std::string (*value)(const std::string& dir);
    // Receives the string that value returned, so a row can look for that very path on disk or in
    // stderr.
    void (*check)(const GameProcess::Result& r, const std::string& value);
};

// Each value is picked so that the run shows it was really read. For example 2.5 seconds must give
// 150 frames, at 60 steps a second; a parser that stopped at the point would give 120.
const ValueOption kValueOptions[] = {
    {"seconds", [](const std::string&) { return std::string("2.5"); },
     [](const GameProcess::Result& r, const std::string&) { EXPECT_EQ(lastLineJson(r.out)["frames"], 150); }},
    {"seed", [](const std::string&) { return std::string("18446744073709551615"); },
     [](const GameProcess::Result& r, const std::string&) {
         // This is 2^64 - 1, the largest seed. It is read back as uint64_t because a double would
         // round it to 2^64 and hide a lost digit. One more is refused in the table of bad values
         // below.
         EXPECT_EQ(lastLineJson(r.out)["seed"].get<uint64_t>(), 18446744073709551615ull);
     }},
    {"save", [](const std::string& d) { return d + "/both.db"; },
     [](const GameProcess::Result&, const std::string& v) { EXPECT_TRUE(fs::exists(v)); }},
    {"settings",
     [](const std::string& d) {
         // The file has to be there before the game starts, so it is written while the value is
         // being made. Emptying the folder between the two forms removes it, and the second call
         // writes it again.
         writeBytes(d + "/s.json", R"({"developer_keys": true, "device": {"classes": {}}})");
         return d + "/s.json";
     },
     [](const GameProcess::Result& r, const std::string& v) { EXPECT_TRUE(has(r.err, "settings: read " + v)) << r.err; }},
    {"stress-tables", [](const std::string&) { return std::string("7"); },
     [](const GameProcess::Result& r, const std::string&) { EXPECT_EQ(lastLineJson(r.out)["tables_active"], 7); }},
    {"stress-waiters", [](const std::string&) { return std::string("2"); },
     [](const GameProcess::Result& r, const std::string&) { EXPECT_EQ(lastLineJson(r.out)["waiters"], 2); }},
    // Headless there is no picture to take: both forms are refused by name.
    {"screenshot", [](const std::string& d) { return d + "/shot.png"; },
     [](const GameProcess::Result& r, const std::string&) {
         // This is the one row whose run must fail, which is why the test below leaves it out of
         // its check for status 0.
         EXPECT_EQ(r.status, 2);
         EXPECT_TRUE(has(r.err, "--screenshot needs a window; it means nothing with --headless")) << r.err;
     }},
    {"away", [](const std::string&) { return std::string("7200.5"); },
     [](const GameProcess::Result& r, const std::string&) {
         EXPECT_EQ(lastLineJson(r.out)["offline_earned"], 0);  // a new restaurant has no waiters to earn
     }},
    // Debug lines (the gameplay markers) reach stderr only when asked for.
    {"log", [](const std::string&) { return std::string("debug"); },
     [](const GameProcess::Result& r, const std::string&) { EXPECT_TRUE(has(r.err, "[debug] ")) << r.err; }},
    {"timeline", [](const std::string& d) { return d + "/economy.csv"; },
     [](const GameProcess::Result&, const std::string& v) {
         // A header, then the start and every 10 s: a one-second run has the start only.
         const std::string text = readBytes(v);
         EXPECT_EQ(text.substr(0, text.find('\n')),
                   "seconds,money,earned,spent,customers_served,purchases,waiters,cook_speed,cook_carry,bill_value,"
                   "waiter_speed,offline_cap");
         // The line breaks on both sides make this a whole line: twelve zeros for the twelve
         // columns of the header. Without them the text could match inside a longer row.
         EXPECT_NE(text.find("\n0,0,0,0,0,0,0,0,0,0,0,0\n"), std::string::npos) << text;
     }},
};

TEST_F(CommandLineTable, EveryOptionWithAValueTakesBothForms) {
    for (const ValueOption& o : kValueOptions) {
        for (const bool joined : {false, true}) {
            SCOPED_TRACE(std::string(o.name) + (joined ? " joined" : " apart"));
            // Emptying comes first, for two reasons. A file left by the first form would let the
            // second one pass unearned: both.db would already exist when the joined --save is
            // checked. And o.value may write into the folder, so it must run after this.
            fs::remove_all(dir);
            fs::create_directories(dir);
            const std::string value = o.value(dir);
            std::vector<std::string> args{"--headless", "--report"};
            // The defaults added here and below leave out the option being tested, so that it is
            // given once and its own value counts. One second keeps the other rows short.
            if (std::string(o.name) != "seconds") args.insert(args.end(), {"--seconds", "1"});
            if (std::string(o.name) == "stress-waiters") args.insert(args.end(), {"--stress-tables", "3"});
            // The save lies in the folder just emptied, so each run begins a new restaurant. The
            // --away row depends on that: it expects nothing earned offline.
            if (std::string(o.name) != "save") args.insert(args.end(), {"--save", file("x.db")});
            if (joined) {
                args.push_back("--" + std::string(o.name) + "=" + value);
            } else {
                args.push_back("--" + std::string(o.name));
                args.push_back(value);
            }
            const auto r = GameProcess::run(args);
            // An ASSERT, because after a failed run most checks would look for a report or a file
            // that was never written. It ends the whole test, so the rows after it are not tried.
            if (std::string(o.name) != "screenshot") {
                ASSERT_EQ(r.status, 0) << r.err;
            }
            o.check(r, value);
        }
    }
}

TEST_F(CommandLineTable, SwitchesWork) {
    const auto r = GameProcess::run({"--headless", "--autoplay", "--dev-keys", "--seconds", "30", "--seed", "1", "--save",
                                     file("x.db"), "--report"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(lastLineJson(r.out)["dishes_served_player"].get<int>(), 0);  // the bot played
    // Headless, stderr shows warnings and errors only: none of the per-step markers.
    EXPECT_FALSE(has(r.err, "[debug] ")) << r.err;
    // The line break put before stderr lets a marker on the very first line match too. Matching
    // the whole line keeps longer messages that contain the word from counting.
    EXPECT_FALSE(has("\n" + r.err, "\nCheck\n")) << r.err;
    // An equals sign is enough to be refused, even with nothing after it, as in --autoplay=.
    // --version and --help are held to the same rule: with a value they must fail instead of
    // printing their text and ending with 0.
    for (const char* sw : {"--headless=yes", "--report=1", "--autoplay=", "--dev-keys=true", "--timing=1",
                           "--version=2", "--help=me"}) {
        const auto bad = GameProcess::run({sw});
        EXPECT_EQ(bad.status, 2) << sw;
        EXPECT_TRUE(has(bad.err, "takes no value")) << sw << bad.err;
    }
}

TEST_F(CommandLineTable, VersionPrintsTheProjectVersion) {
    const auto r = GameProcess::run({"--version"});
    EXPECT_EQ(r.status, 0);
    // Compared as a whole, so an extra line or a missing line break at the end fails as well.
    EXPECT_EQ(r.out, std::string("sunpetal-diner ") + SUNPETAL_VERSION + "\n");
    EXPECT_EQ(r.err, "");
}

// Bad values of every option, unknown options and stray words: status 2, the reason and the
// usage on stderr, and the saved game left exactly as it was.
TEST_F(CommandLineTable, BadValuesAndUnknownOptionsExitWithTwoAndChangeNothing) {
    const std::string save = savedGame();
    // Taken before the first bad run and compared once after the last, so a difference there does
    // not tell which case caused it.
    const std::string bytes = readBytes(save);
    // Each inner list is added to the end of one command line. Many of the numbers are ones that
    // the C library would accept: strtod takes "1e300", "0x10", " 5", "+5", "inf" and "nan", and
    // strtoull wraps "-3" round to a huge seed. Others lie just past a limit, such as
    // 18446744073709551616, which is 2^64. An option alone in its list, such as {"--seconds"}, has
    // its value missing.
    const std::vector<std::vector<std::string>> cases = {
        {"--seconds", "1e300"}, {"--seconds=1e3"}, {"--seconds", "0x10"}, {"--seconds", " 5"}, {"--seconds", "5 "},
        {"--seconds", "5 5"}, {"--seconds", "+5"}, {"--seconds", "-1"}, {"--seconds", "inf"}, {"--seconds", "nan"},
        {"--seconds", "."}, {"--seconds", "1000000000.5"}, {"--seconds", ""}, {"--seconds"},
        {"--seed", "-3"}, {"--seed", "0x1"}, {"--seed", " 1"}, {"--seed", "18446744073709551616"}, {"--seed", "1.5"},
        {"--seed="}, {"--stress-tables", "x"}, {"--stress-tables", "100001"}, {"--stress-tables", "8001"}, {"--stress-tables", "-1"},
        {"--stress-waiters", "1 "}, {"--save", ""}, {"--save="}, {"--settings", ""}, {"--screenshot="},
        {"--away", "-60"}, {"--away", "1e3"}, {"--away", "an hour"}, {"--away", "3600 "}, {"--away", "inf"}, {"--away"},
        {"--away", "1000000001"}, {"--timeline", ""}, {"--timeline="},
        {"--log", "verbose"}, {"--log", "DEBUG"}, {"--log", ""}, {"--log"},
        {"--bogus"}, {"-x"}, {"stray"}, {"--headless", "--", "stray"},
        // Options of the window, headless.
        {"--screenshot", "shot.png"}, {"--timing"}, {"--gles"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> full{"--headless", "--save", save};
        // The case goes last, so that an option without its value really is the end of the command
        // line and cannot take a following argument as its value.
        full.insert(full.end(), args.begin(), args.end());
        const auto r = GameProcess::run(full);
        std::string shown;
        // The brackets make spaces and empty arguments visible in a failure: {"--seconds", "5 "}
        // is shown as [--seconds][5 ].
        for (const auto& a : args) shown += "[" + a + "]";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_TRUE(has(r.err, "usage: sunpetal-diner")) << shown;
        EXPECT_TRUE(has(r.err, "sunpetal-diner: ")) << shown;
        // The usage text belongs on stderr here; nothing may reach stdout, where a caller would
        // expect a report.
        EXPECT_EQ(r.out, "") << shown;
    }
    EXPECT_EQ(readBytes(save), bytes);
}

// The screenshot's place is checked before the run, not after it: a path that cannot be written
// stops the game at once (status 2, nothing saved), before any window opens.
TEST_F(CommandLineTable, AScreenshotPathThatCannotBeWrittenStopsTheGameFirst) {
    fs::create_directories(file("shots"));
    fs::create_directories(file("locked"));
    // Reading and entering are allowed but writing is not, for the owner as well. The folder stays
    // empty, so TearDown can still remove it.
    fs::permissions(file("locked"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The child may run as another user, who must be able to pass through the test's folder to
    // reach the paths below. Adding the bits keeps the owner's own rights, which the test needs to
    // clean up.
    fs::permissions(dir, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    // Each path fails for a different cause, or the same one in another spelling: a missing
    // folder, an existing folder named with and without its final slash, a parent that is not a
    // folder, and a folder without write permission. The reason is matched as part of the message.
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {file("missing/shot.png"), "does not exist"},
        {file("shots"), "is not a regular file"},
        {file("shots") + "/", "is not a regular file"},
        {"/dev/null/shot.png", "is not a folder"},
        {file("locked/shot.png"), "cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        GameProcess::Launch launch;
        launch.args = {"--seconds", "1", "--save", file("never.db"), "--screenshot", c.path};
        // SDL's dummy video driver needs no display. The run cannot use --headless instead,
        // because --screenshot is refused with it and the path's own error would not be seen.
        launch.env = {{"SDL_VIDEODRIVER", "dummy"}};
        // Root is not bound by the write permission taken from "locked", so that case would not
        // fail for it.
        launch.unprivileged = true;  // file permissions apply as for a player
        const auto r = GameProcess::run(launch);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(has(r.err, "--screenshot " + c.path + " cannot be written: ")) << r.err;
        EXPECT_TRUE(has(r.err, c.reason)) << r.err;
        EXPECT_FALSE(fs::exists(file("never.db")));
    }
}

// An empty path is never taken for "not given": the game stops before opening anything and says
// which option had it.
TEST_F(CommandLineTable, AnEmptyPathIsRefusedByName) {
    const std::string save = savedGame();
    const std::string bytes = readBytes(save);
    // In the first round --save is given twice, and the empty second one is refused although a
    // good path came before it. For --screenshot the empty path is what gets reported, not that
    // the option needs a window.
    for (const char* option : {"--save", "--settings", "--screenshot", "--timeline"}) {
        const auto r = GameProcess::run({"--headless", "--save", save, option, ""});
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_TRUE(has(r.err, std::string(option) + " needs a path, got an empty one")) << option << ": " << r.err;
    }
    EXPECT_EQ(readBytes(save), bytes);
}

// A timeline that cannot be written stops the game before it starts, with the reason.
TEST_F(CommandLineTable, ATimelineThatCannotBeWrittenStopsTheGameAndChangesNothing) {
    const std::string save = savedGame();
    const std::string bytes = readBytes(save);
    // None of the folders in the path exist, and the game is expected to refuse rather than create
    // them.
    const auto r = GameProcess::run({"--headless", "--seconds", "1", "--save", save, "--timeline", dir + "/no/such/folder/t.csv"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "--timeline: cannot write")) << r.err;
    EXPECT_EQ(readBytes(save), bytes);
}

// The README's option list is the help text, line for line.
TEST(CommandLineHelp, TheReadmeListsExactlyWhatHelpPrints) {
    const auto r = GameProcess::run({"--help"});
    ASSERT_EQ(r.status, 0);
    // A README that cannot be opened fails the test too: no line is read, the block stays empty
    // and differs from the help text.
    std::ifstream readme(std::string(SUNPETAL_SOURCE_DIR) + "/README.md");
    std::string line, block;
    bool inside = false;
    while (std::getline(readme, line)) {
        // The search begins at the indented usage line and takes that line in as well, since the
        // flag is set before it is tested below.
        if (!inside && line == "    usage: sunpetal-diner [options]") inside = true;
        if (inside) {
            // The first line not indented by four spaces ends the block. An empty line within the
            // help must therefore carry the four spaces in the README, or the rest of the list is
            // cut off and the comparison fails.
            if (line.rfind("    ", 0) != 0) break;
            // Removes the indent and puts back the line break that getline took away, so the block
            // can equal the output byte for byte.
            block += line.substr(4) + "\n";
        }
    }
    EXPECT_EQ(block, r.out) << "README.md's option list differs from --help; paste the help text there";
}

// ---- Settings --------------------------------------------------------------------------------

class SettingsFile : public CommandLineTable {};

// All three files exist at the same time, so the one reported as read shows which place comes
// first. Each holds an empty object, which is a valid settings file.
TEST_F(SettingsFile, LookupOrderIsTheOptionThenXdgConfigHomeThenHome) {
    const std::string xdg = file("xdg"), home = file("home");
    fs::create_directories(xdg + "/sunpetal-diner");
    fs::create_directories(home + "/.config/sunpetal-diner");
    writeBytes(xdg + "/sunpetal-diner/settings.json", "{}");
    writeBytes(home + "/.config/sunpetal-diner/settings.json", "{}");
    writeBytes(file("given.json"), "{}");
    const std::vector<std::string> base{"--headless", "--seconds", "0.1", "--save", file("x.db")};
    struct Case {
        const char* name;
        // Set for the child in place of the missing folder that GameProcess uses by default. An
        // empty value unsets the variable, which is how the third case gets to HOME.
        std::vector<std::pair<std::string, std::string>> env;
        bool given;
        std::string expected;  ///< the file read, "" for none
    };
    // The last case shows what decides the fallback. HOME still holds a settings file there, yet
    // none is read, because XDG_CONFIG_HOME is set to an absolute path: a missing file in it does
    // not send the lookup on to HOME. An unset or relative XDG_CONFIG_HOME does.
    const Case cases[] = {
        {"the option wins", {{"XDG_CONFIG_HOME", xdg}, {"HOME", home}}, true, file("given.json")},
        {"XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", xdg}, {"HOME", home}}, false, xdg + "/sunpetal-diner/settings.json"},
        {"HOME without XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", ""}, {"HOME", home}}, false,
         home + "/.config/sunpetal-diner/settings.json"},
        {"a relative XDG_CONFIG_HOME is ignored", {{"XDG_CONFIG_HOME", "rel"}, {"HOME", home}}, false,
         home + "/.config/sunpetal-diner/settings.json"},
        {"nothing there", {{"XDG_CONFIG_HOME", file("none")}, {"HOME", home}}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = base;
        if (c.given) args.insert(args.end(), {"--settings", file("given.json")});
        const auto r = GameProcess::run({args, c.env, false});
        EXPECT_EQ(r.status, 0) << r.err;
        // The line break after the expected path pins its end, so a longer path that begins the
        // same way does not pass.
        if (c.expected.empty()) EXPECT_TRUE(has(r.err, "settings: no settings file")) << r.err;
        else EXPECT_TRUE(has(r.err, "settings: read " + c.expected + "\n")) << r.err;
    }
    // A bad file found by the lookup stops the game like a given one.
    writeBytes(xdg + "/sunpetal-diner/settings.json", "[]");
    // Without --settings, so the file is found through XDG_CONFIG_HOME. "[]" is valid JSON but not
    // an object, which is enough to stop the game.
    const auto r = GameProcess::run({base, {{"XDG_CONFIG_HOME", xdg}}, false});
    EXPECT_EQ(r.status, 2);
}

// One settings path that the game must refuse, with the reason it has to give. The name labels a
// failure.
struct BadSettings {
    const char* name;
    std::string (*make)(const std::string& dir);  ///< returns the path to pass
    const char* message;                          ///< part of the error line
};

// Every call overwrites the same bad.json, so the path must be used before the next row is made.
// The text is passed as a std::string, which carries its length, so a NUL byte inside it is
// written as well.
std::string writeSettings(const std::string& dir, const std::string& text) {
    writeBytes(dir + "/bad.json", text);
    return dir + "/bad.json";
}

const BadSettings kBadSettings[] = {
    {"nested 50000 deep in device",
     [](const std::string& d) {
         // The brackets are balanced, so the text is well-formed JSON and the depth is what must
         // be refused. A parser or a reader that recursed once for each level could run out of
         // stack here.
         return writeSettings(d, "{\"device\": " + std::string(50000, '[') + std::string(50000, ']') + "}");
     },
     "nested deeper than 256 levels"},
    {"larger than 1 MiB",
     [](const std::string& d) { return writeSettings(d, "{\"developer_keys\": true" + std::string(2 << 20, ' ') + "}"); },
     "is larger than 1048576 bytes"},
    {"/dev/zero", [](const std::string&) { return std::string("/dev/zero"); }, "/dev/zero is a device, not a regular file"},
    {"a directory", [](const std::string& d) { return d; }, "is a directory, not a regular file"},
    {"missing", [](const std::string& d) { return d + "/none.json"; }, "does not exist"},
    {"not JSON", [](const std::string& d) { return writeSettings(d, "{ not json"); }, "not JSON"},
    {"not an object", [](const std::string& d) { return writeSettings(d, "[1]"); }, "must hold a JSON object, not an array"},
    {"unknown key", [](const std::string& d) { return writeSettings(d, R"({"developer_key": true})"); },
     "unknown key \"developer_key\""},
    {"developer_keys as a number", [](const std::string& d) { return writeSettings(d, R"({"developer_keys": 1})"); },
     "\"developer_keys\" must be a boolean (true or false), not a number"},
    {"device as an array", [](const std::string& d) { return writeSettings(d, R"({"device": []})"); },
     "\"device\" must be an object, not an array"},
    {"unknown key in device", [](const std::string& d) { return writeSettings(d, R"({"device": {"class": {}}})"); },
     "unknown key \"device.class\""},
    {"a profile value of the wrong type",
     [](const std::string& d) {
         // The class name is a single key although it contains dots, and the message joins the
         // keys with dots as they stand. 31.5 is a number, so this shows that a fraction is
         // refused where a whole one is needed, not cut to 31.
         return writeSettings(d, R"({"device": {"classes": {"android.os.Build$VERSION": {"fields": {"SDK_INT": 31.5}}}}})");
     },
     "\"device.classes.android.os.Build$VERSION.fields.SDK_INT\" must be a whole number from -2147483648 to 2147483647"},
    {"a key given twice", [](const std::string& d) { return writeSettings(d, R"({"gles": true, "gles": false})"); },
     "duplicate key \"gles\""},
    {"a key given twice inside a section",
     [](const std::string& d) {
         // Another key stands between the two, so comparing neighbours would not find the repeat.
         // Many JSON parsers keep one of the values without a word, and the player would not learn
         // which timeout applies.
         return writeSettings(d, R"({"services": {"timeout_seconds": 5, "connect_timeout_seconds": 2, "timeout_seconds": 9}})");
     },
     "duplicate key \"services.timeout_seconds\""},
    {"a key given twice in an array's object",
     [](const std::string& d) {
         // The message leads to the exact place: f is an array, [1] its second element counted
         // from zero, and k the key repeated in that object. The repeat must be found inside
         // arrays too, not just in nested sections.
         return writeSettings(d, R"({"device": {"remove_classes": ["a"], "objects": {"x": {"fields": {"f": [1, {"k": 1, "k": 2}]}}}}})");
     },
     "duplicate key \"device.objects.x.fields.f[1].k\""},
    {"bytes after a NUL",
     [](const std::string& d) { return writeSettings(d, std::string("{\"gles\": true}\n\0{\"developer_key\": 1}", 36)); },
     "a NUL byte at line 2, column 1 (byte 15)"},
    {"remove_classes with a number",
     [](const std::string& d) { return writeSettings(d, R"({"device": {"remove_classes": ["a", 2]}})"); },
     "\"device.remove_classes[1]\" must be a string, not a number"},
    {"multisampling of 3 samples",
     [](const std::string& d) { return writeSettings(d, R"({"display": {"msaa": 3}})"); },
     "\"display.msaa\" must be 0, 2 or 4, not 3"},
    {"multisampling of 8 samples",
     [](const std::string& d) { return writeSettings(d, R"({"display": {"msaa": 8}})"); }, "display.msaa"},
};

TEST_F(SettingsFile, ABadSettingsFileStopsTheGameBeforeAnythingIsSavedOrShown) {
    const std::string save = savedGame();
    const std::string bytes = readBytes(save);
    for (const BadSettings& c : kBadSettings) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make(dir);
        // The run asks for bot play and a report, so a game that started in spite of the file
        // would give itself away on stdout. The good save is there to show that the refusal comes
        // before it is changed.
        const auto r = GameProcess::run({"--headless", "--seconds", "5", "--autoplay", "--save", save, "--settings", path,
                                         "--report"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(has(r.err, "[error] settings file " + path)) << r.err;
        EXPECT_TRUE(has(r.err, c.message)) << r.err;
        EXPECT_EQ(r.out, "");
        // Compared after every case, unlike in the command-line tests above, so the trace names
        // the file that let the save change.
        EXPECT_EQ(readBytes(save), bytes);
    }
}

}  // namespace
}  // namespace sp
