/*
 * Starts the game as a child process, gathers both its output streams and its exit status, and
 * makes sure it does not outlive its object. The constructor forks and executes, signals may
 * follow while the child runs, and one wait drains the pipes and reaps it; the destructor kills
 * and reaps a child nobody waited for. Under root, a launch may ask for an unprivileged child,
 * which then runs a copy of the binary. The helpers at the end read and write the files and output
 * that tests compare.
 */
#include "GameProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sp::test {

namespace {

// The game binary as the unprivileged child can reach it. A clone under a home folder that only
// its owner may enter (root's, mode 0700 on a new machine) hides the build folder from "nobody":
// such children run a copy of the binary in a folder of their own under the temp folder, made
// once per test program and removed when it ends.
class ReachableBinary {
public:
    ReachableBinary() {
        std::error_code ec;
        auto base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "sunpetal-bin-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        // mkdtemp has filled in the name in place. It is kept before the copy is tried, so the
        // destructor also removes the folder of a failed copy.
        dir_ = pattern;
        const auto copy = std::filesystem::path(dir_) / "sunpetal-diner";
        if (!std::filesystem::copy_file(SUNPETAL_BINARY, copy, ec) || ec) return;
        using p = std::filesystem::perms;
        // mkdtemp creates the folder for its owner alone, so other users need rights on it as well
        // as on the binary.
        std::filesystem::permissions(dir_, p::owner_all | p::group_read | p::group_exec | p::others_read | p::others_exec, ec);
        std::filesystem::permissions(copy, p::owner_all | p::group_read | p::group_exec | p::others_read | p::others_exec, ec);
        if (!ec) path_ = copy.string();
    }
    ~ReachableBinary() {
        if (dir_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    /// The copy, or the build's own binary when no copy could be made.
    const std::string& path() const { return path_.empty() ? fallback_ : path_; }

private:
    std::string dir_, path_, fallback_ = SUNPETAL_BINARY;
};

const std::string& binaryFor(bool unprivilegedChild) {
    static const std::string own = SUNPETAL_BINARY;
    if (!unprivilegedChild || ::geteuid() != 0) return own;
    // Made on the first call that needs it and destroyed when the program exits.
    static const ReachableBinary copy;
    return copy.path();
}

}  // namespace

// Only root can switch users, so without root the child keeps the user of the tests.
uid_t GameProcess::childUid() { return ::geteuid() == 0 ? 65534 : ::geteuid(); }
gid_t GameProcess::childGid() { return ::geteuid() == 0 ? 65534 : ::getegid(); }

GameProcess::GameProcess(const Launch& launch) {
    int out[2], err[2];
    // Close-on-exec keeps these descriptors out of the game and of other children that are
    // executed; the duplicates made as 1 and 2 do not inherit the flag.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    // Resolved before forking: the copy is made (once) by this process, not by the child.
    std::vector<std::string> argv{binaryFor(launch.unprivileged)};
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> cargv;
    // These pointers lead into the strings of argv, which must not change before execv; the list
    // has to end with a null.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::setenv("XDG_CONFIG_HOME", "/nonexistent-sunpetal-test-config", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Applied after the two defaults above, so a launch can override them; an empty value
        // removes the variable.
        for (const auto& [key, value] : launch.env) {
            if (value.empty()) ::unsetenv(key.c_str());
            else ::setenv(key.c_str(), value.c_str(), 1);
        }
        if (launch.unprivileged && ::geteuid() == 0) {
            // The user goes last, since without root the groups could no longer be changed. _exit
            // skips the exit handlers and static destructors copied from the parent, one of which
            // would delete the binary's copy.
            if (::setgroups(0, nullptr) != 0 || ::setgid(childGid()) != 0 || ::setuid(childUid()) != 0) ::_exit(126);
        }
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // With the write ends closed here, the reads can reach end of file once the child is gone.
    outFd_ = out[0];
    errFd_ = err[0];
}

GameProcess::~GameProcess() {
    if (pid_ > 0 && !waited_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

void GameProcess::signal(int sig) {
    // Once reaped, the process number may belong to another process.
    if (pid_ > 0 && !waited_) ::kill(pid_, sig);
}

GameProcess::Result GameProcess::wait() {
    Result r;
    if (pid_ <= 0 || waited_) return r;
    // Both pipes are watched together: reading one to its end first could leave the child stuck on
    // the other when that is full.
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up must be read too, as that read returns 0 and closes the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int st = 0;
    ::waitpid(pid_, &st, 0);
    waited_ = true;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

GameProcess::Result GameProcess::run(const Launch& launch) {
    GameProcess p(launch);
    return p.wait();
}

nlohmann::json lastLineJson(const std::string& out) {
    std::string t = out;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const auto pos = t.rfind('\n');
    // Text that is not JSON gives a discarded value instead of an exception.
    return nlohmann::json::parse(pos == std::string::npos ? t : t.substr(pos + 1), nullptr, false);
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list; the order of the entries is unspecified,
    // hence the sort.
    for (const auto& e : std::filesystem::directory_iterator(path, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace sp::test
