#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace sp::test {

/// The game binary run as a child process, with its stdout and stderr captured apart.
/// The settings lookup is pointed at a folder that does not exist unless env says otherwise,
/// so a settings file of the person running the tests never takes part.
class GameProcess {
public:
    struct Result {
        int status = -1;  ///< exit status; -1 when killed by a signal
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
    /// Waits for the end and returns what it printed.
    Result wait();

    /// Starts, waits and returns.
    static Result run(const Launch& launch);
    static Result run(std::vector<std::string> args) { return run(Launch{std::move(args), {}, false}); }

    /// The uid and gid unprivileged children run as (the current ones when not root).
    static uid_t childUid();
    static gid_t childGid();

private:
    pid_t pid_ = -1;
    int outFd_ = -1, errFd_ = -1;
    bool waited_ = false;
};

/// The last line of a run's stdout (its --report) as JSON; a discarded value when it is not JSON.
nlohmann::json lastLineJson(const std::string& out);
/// True when text contains part.
inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// The whole content of a file ("" when it cannot be read).
std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);
/// The names in a folder, sorted.
std::vector<std::string> listFolder(const std::string& path);

}  // namespace sp::test
