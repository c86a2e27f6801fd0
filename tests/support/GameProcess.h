#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "support/TempFolder.h"

namespace sp::test {

/// The game binary run as a child process, with its stdout and stderr captured apart.
/// The settings lookup is pointed at a folder that does not exist unless env says otherwise,
/// so a settings file of the person running the tests never takes part.
class GameProcess {
public:
    struct Result {
        int status = -1;          ///< exit status; -1 when ended by a signal
        bool killed = false;      ///< ended by SIGKILL when wait's time ran out
        double cpuSeconds = 0.0;  ///< user + system time of the process
        std::string out, err;
    };
    struct Launch {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;  ///< set (an empty value unsets)
        /// Runs as the unprivileged user "nobody" when the tests run as root, so file
        /// permissions apply as they do for a player.
        bool unprivileged = false;
    };

    /// Starts the binary.
    explicit GameProcess(const Launch& launch);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    /// Sends a signal to the child.
    void signal(int sig);
    /// Reads what the child prints until its stderr holds part (true) or seconds of wall time
    /// have passed or the child closed its output (false). What was read is kept for wait().
    bool waitForError(const std::string& part, double seconds);
    /// Waits for the end and returns what it printed. With killAfterSeconds >= 0 the child is
    /// killed with SIGKILL once that much wall time has passed since it started.
    Result wait(double killAfterSeconds = -1.0);

    /// Starts, waits and returns.
    static Result run(const Launch& launch, double killAfterSeconds = -1.0);
    static Result run(std::vector<std::string> args) { return run(Launch{std::move(args), {}, false}); }

    /// The uid and gid unprivileged children run as (the current ones when not root).
    static uid_t childUid();
    static gid_t childGid();

private:
    pid_t pid_ = -1;
    int outFd_ = -1, errFd_ = -1;
    bool waited_ = false;
    double startSeconds_ = 0.0;
    std::string outSoFar_, errSoFar_;  ///< read by waitForError before wait
};

/// What one run of the game binary left behind (its stdout in out, stderr in err).
using ProcessResult = GameProcess::Result;
/// Runs the game binary with args and waits for it; with killAfterSeconds >= 0 it is killed with
/// SIGKILL once that much wall time has passed (if still running).
ProcessResult runGame(const std::vector<std::string>& args, double killAfterSeconds = -1.0);
/// Several runs at once, at most one per processor available, results in the order of the
/// argument lists. killAfter (empty, or one entry per run) kills runs as runGame does.
std::vector<ProcessResult> runGames(const std::vector<std::vector<std::string>>& runs,
                                    const std::vector<double>& killAfter = {});

/// The last line of a run's stdout (its --report) as JSON; a discarded value when it is not JSON.
nlohmann::json lastLineJson(const std::string& out);
/// The numbers of a run's --report object (its last stdout line), field name -> value.
std::map<std::string, double> parseReport(const std::string& out);
/// The "purchase_times" list of a run's --report object (empty when there is none).
std::vector<double> parsePurchaseTimes(const std::string& out);
/// True when text contains part.
inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
/// The names in a folder, sorted.
std::vector<std::string> listFolder(const std::string& path);

}  // namespace sp::test
