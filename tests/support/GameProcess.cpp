/*
 * Starts the game binary as a child process, collects its stdout and stderr through two pipes and
 * reports its exit status and processor time. The constructor forks and executes; waitForError may
 * then read part of the output while the child runs, and wait reads the rest, reaps the child and
 * hands everything over once. The members pid_ and waited_ guard each later call, so nothing is
 * signalled or reaped twice. On top of this, runGames spreads several runs over threads, and the
 * functions at the end read the JSON report from the last line of a run's stdout.
 */
#include "support/GameProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>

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
        dir_ = makeTempDir().string();
        const auto copy = std::filesystem::path(dir_) / "sunpetal-diner";
        // Returning here leaves path_ empty, so path() falls back to the build's own binary. The
        // destructor still removes the folder.
        if (!std::filesystem::copy_file(SUNPETAL_BINARY, copy, ec) || ec) return;
        using p = std::filesystem::perms;
        // Another user needs the execute right on the folder to enter it, and read and execute on
        // the binary to run it. Only the owner may write.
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

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const std::string& binaryFor(bool unprivilegedChild) {
    static const std::string own = SUNPETAL_BINARY;
    if (!unprivilegedChild || ::geteuid() != 0) return own;
    // Built by the first call that gets this far. The language makes this initialisation safe
    // between threads, so tests starting games at the same time share one copy.
    static const ReachableBinary copy;
    return copy.path();
}

}  // namespace

uid_t GameProcess::childUid() { return ::geteuid() == 0 ? 65534 : ::geteuid(); }
gid_t GameProcess::childGid() { return ::geteuid() == 0 ? 65534 : ::getegid(); }

// If a pipe or the fork fails, pid_ stays at or becomes -1. The other methods then do nothing, and
// wait returns a default Result with status -1.
GameProcess::GameProcess(const Launch& launch) {
    int out[2], err[2];
    // Close-on-exec keeps these descriptors out of games started by other threads. A write end
    // inherited there would hold the pipe open, and wait would not see its end until that other
    // game ended too.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    // Everything the child needs is made before forking (the copy of the binary once, by this
    // process; the argument and environment lists): between fork and exec the child only
    // redirects, drops its privileges and executes, which is safe while other threads of the
    // test start games too.
    std::vector<std::string> argv{binaryFor(launch.unprivileged)};
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    std::vector<std::pair<std::string, std::string>> overrides{
        {"XDG_CONFIG_HOME", "/nonexistent-sunpetal-test-config"}, {"SDL_AUDIODRIVER", "dummy"}};
    overrides.insert(overrides.end(), launch.env.begin(), launch.env.end());
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (std::none_of(overrides.begin(), overrides.end(), [&](const auto& o) { return o.first == key; }))
            env.push_back(entry);
    }
    // For example, with SDL_AUDIODRIVER set to an empty value in launch.env, the first pass adds
    // "SDL_AUDIODRIVER=dummy" and the later one erases it without adding anything, so the child
    // runs without the variable.
    for (const auto& [key, value] : overrides) {
        // A later entry for the same key wins; an empty value leaves the key out.
        env.erase(std::remove_if(env.begin(), env.end(), [&, k = key](const std::string& e) { return e.rfind(k + "=", 0) == 0; }),
                  env.end());
        if (!value.empty()) env.push_back(key + "=" + value);
    }
    // These pointers lead into the strings of argv and env, so neither list may change from here
    // until the child has executed. Both arrays must end with a null pointer for execve.
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    const bool dropPrivileges = launch.unprivileged && ::geteuid() == 0;
    const uid_t uid = childUid();
    const gid_t gid = childGid();
    startSeconds_ = nowSeconds();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // Groups go first and the user last, since after setuid the process may no longer change
        // its groups. _exit skips the destructors of static objects; a plain exit would let the
        // child delete the shared copy of the binary. Status 126 means the privileges could not be
        // dropped, 127 that the binary could not be executed.
        if (dropPrivileges && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
        ::execve(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent keeps only the read ends. With its own write ends still open, reading would never
    // reach the end of the output.
    outFd_ = out[0];
    errFd_ = err[0];
    if (pid_ < 0) {
        ::close(outFd_);
        ::close(errFd_);
        outFd_ = errFd_ = -1;
    }
}

// A child still running is killed and then reaped through wait, which also closes the pipes, so no
// zombie process stays behind.
GameProcess::~GameProcess() {
    if (pid_ > 0 && !waited_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

void GameProcess::signal(int sig) {
    // Once the child is reaped the system may give its number to another process, so a late signal
    // must not be sent.
    if (pid_ > 0 && !waited_) ::kill(pid_, sig);
}

bool GameProcess::waitForError(const std::string& part, double seconds) {
    if (pid_ <= 0 || waited_ || outFd_ < 0 || errFd_ < 0) return false;
    const double until = nowSeconds() + seconds;
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    std::string* sinks[2] = {&outSoFar_, &errSoFar_};
    char buffer[4096];
    // The search comes before the time check, so text kept from an earlier call matches at once,
    // even with seconds at 0.
    while (errSoFar_.find(part) == std::string::npos) {
        const double left = until - nowSeconds();
        if (left <= 0) return false;
        const int ready = ::poll(fds, 2, static_cast<int>(left * 1000.0) + 1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Both streams are read although only stderr is searched: a child blocked on a full stdout
        // pipe might never get to print the awaited text.
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) return errSoFar_.find(part) != std::string::npos;  // wait() sees the end too
            sinks[i]->append(buffer, static_cast<std::size_t>(n));
        }
    }
    return true;
}

GameProcess::Result GameProcess::wait(double killAfterSeconds) {
    Result r;
    if (pid_ <= 0 || waited_) return r;
    r.out = std::move(outSoFar_);
    r.err = std::move(errSoFar_);
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        int timeoutMs = -1;
        if (killAfterSeconds >= 0 && !r.killed) {
            // Time counts from the start of the child, not from this call. With a limit of 10 s
            // and a call 4 s after the start, 6 s are left and poll gets 6001 ms. The extra
            // millisecond keeps a tiny remainder from becoming 0 and spinning. After the kill, the
            // loop goes on without a limit to collect what is still in the pipes.
            const double left = startSeconds_ + killAfterSeconds - nowSeconds();
            if (left <= 0) {
                ::kill(pid_, SIGKILL);
                r.killed = true;
            } else {
                timeoutMs = static_cast<int>(left * 1000.0) + 1;
            }
        }
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the other stream can be read on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int st = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, so games running side by side do not mix their
    // times. A signal that interrupts the call only repeats it.
    while (::wait4(pid_, &st, 0, &usage) < 0 && errno == EINTR) {
    }
    waited_ = true;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    // For example, 1 s and 250000 µs of user time plus 0 s and 500000 µs of system time give 1.75.
    r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    return r;
}

GameProcess::Result GameProcess::run(const Launch& launch, double killAfterSeconds) {
    GameProcess p(launch);
    return p.wait(killAfterSeconds);
}

ProcessResult runGame(const std::vector<std::string>& args, double killAfterSeconds) {
    return GameProcess::run(GameProcess::Launch{args, {}, false}, killAfterSeconds);
}

std::vector<ProcessResult> runGames(const std::vector<std::vector<std::string>>& runs, const std::vector<double>& killAfter) {
    // The processors this process may run on (a container may have fewer than the machine).
    unsigned parallel = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) parallel = std::max(1, CPU_COUNT(&set));
    std::vector<ProcessResult> results(runs.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < std::min<size_t>(parallel, runs.size()); ++i)
        workers.emplace_back([&] {
            // next++ hands each index to exactly one thread, and each run writes only its own
            // element, so results needs no lock. With 2 processors and 5 runs, two threads take
            // runs 0 and 1, and whichever finishes first takes run 2. A run without an entry in
            // killAfter gets -1, meaning no limit.
            for (size_t k = next++; k < runs.size(); k = next++)
                results[k] = runGame(runs[k], k < killAfter.size() ? killAfter[k] : -1.0);
        });
    for (auto& w : workers) w.join();
    return results;
}

nlohmann::json lastLineJson(const std::string& out) {
    std::string t = out;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    const auto pos = t.rfind('\n');
    // In "start\n{}" the line break is at 5, so parsing begins at 6. The last argument turns off
    // exceptions: bad or empty text gives a discarded value.
    return nlohmann::json::parse(pos == std::string::npos ? t : t.substr(pos + 1), nullptr, false);
}

std::map<std::string, double> parseReport(const std::string& out) {
    std::map<std::string, double> fields;
    const auto json = lastLineJson(out);
    if (!json.is_object()) return fields;
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it->is_number()) fields[it.key()] = it->get<double>();
    return fields;
}

std::vector<double> parsePurchaseTimes(const std::string& out) {
    std::vector<double> times;
    const auto json = lastLineJson(out);
    // The key is checked before it is read, because [] on a constant JSON object must not be used
    // with a missing key.
    if (!json.is_object() || !json.contains("purchase_times") || !json["purchase_times"].is_array()) return times;
    for (const auto& t : json["purchase_times"])
        if (t.is_number()) times.push_back(t.get<double>());
    return times;
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives an empty list. Subfolders are named but not
    // entered, and the order is unspecified until sorted.
    for (const auto& e : std::filesystem::directory_iterator(path, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace sp::test
