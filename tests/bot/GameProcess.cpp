/*
 * Starts the game binary as a child process, keeps what it prints, and turns the JSON object on
 * its last output line into numbers for the tests. runGames shares a list of runs among threads,
 * and each thread calls runGame, which forks, execs and waits. Stdout goes to a file in a scratch
 * folder instead of a pipe, so a child with much to print can't block while its parent only waits.
 * The two parsers work on the captured text alone and give an empty result when its last line is
 * no JSON object.
 */
#include "tests/bot/GameProcess.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace sp::test {
namespace {

// Atomic because the threads of runGames make their scratch folders at the same time; the process
// id in the name keeps separate test processes apart.
std::atomic<int> folderCounter{0};

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TempFolder::TempFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("sp-bot-" + std::to_string(::getpid()) + "-" + std::to_string(folderCounter++));
    // An earlier process with the same id may have left this folder behind.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The error_code form doesn't throw on a failed removal; an exception leaving a destructor
    // would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ProcessResult runGame(const std::vector<std::string>& args, double killAfterSeconds) {
    TempFolder scratch;
    const std::string outPath = scratch.file("stdout").string();
    std::vector<std::string> argv{SUNPETAL_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // These pointers lead into argv's strings, so argv must stay unchanged from here on. The list
    // is built before the fork because another thread may hold the allocator's lock at that
    // moment, and the child could then hang on an allocation.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    ProcessResult result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (out >= 0) ::dup2(out, STDOUT_FILENO);
        if (devNull >= 0) ::dup2(devNull, STDERR_FILENO);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    if (pid < 0) return result;

    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    rusage usage{};
    for (;;) {
        // Without a limit this blocks until the child ends. With one it returns 0 while the child
        // runs, and the loop polls.
        const pid_t done = ::wait4(pid, &status, killAfterSeconds >= 0 ? WNOHANG : 0, &usage);
        if (done == pid) break;
        if (done < 0) return result;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= killAfterSeconds) {
            ::kill(pid, SIGKILL);
            // The second wait reaps the killed child and fills in its processor time.
            result.killed = true;
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A child ended by a signal has no exit code and keeps the -1.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    // Read only after the child is gone, and before scratch removes the folder on return.
    result.out = readAll(outPath);
    return result;
}

std::vector<ProcessResult> runGames(const std::vector<std::vector<std::string>>& runs,
                                    const std::vector<double>& killAfter) {
    // The processors this process may run on (a container may have fewer than the machine).
    unsigned parallel = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) parallel = std::max(1, CPU_COUNT(&set));
    // Full size before any thread starts: each run writes its own element, so no lock is needed.
    std::vector<ProcessResult> results(runs.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < std::min<size_t>(parallel, runs.size()); ++i)
        workers.emplace_back([&] {
            // next++ hands out each index once. With 6 runs and 4 threads, indices 0 to 3 go
            // first, and whichever thread finishes takes 4.
            for (size_t k = next++; k < runs.size(); k = next++) results[k] = runGame(runs[k], k < killAfter.size() ? killAfter[k] : -1.0);
        });
    for (auto& w : workers) w.join();
    return results;
}

std::map<std::string, double> parseReport(const std::string& out) {
    std::map<std::string, double> fields;
    std::string text = out;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t lineStart = text.rfind('\n');
    const std::string last = lineStart == std::string::npos ? text : text.substr(lineStart + 1);
    // With false as the third argument bad JSON gives a discarded value instead of an exception,
    // and the object check below turns it into an empty map. Nulls and lists are left out of the
    // map too, so callers test for them with count().
    const auto json = nlohmann::json::parse(last, nullptr, false);
    if (!json.is_object()) return fields;
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it->is_number()) fields[it.key()] = it->get<double>();
    return fields;
}

std::vector<double> parsePurchaseTimes(const std::string& out) {
    std::vector<double> times;
    std::string text = out;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t lineStart = text.rfind('\n');
    const auto json = nlohmann::json::parse(lineStart == std::string::npos ? text : text.substr(lineStart + 1), nullptr, false);
    if (!json.is_object() || !json.contains("purchase_times") || !json["purchase_times"].is_array()) return times;
    for (const auto& t : json["purchase_times"])
        if (t.is_number()) times.push_back(t.get<double>());
    return times;
}

}  // namespace sp::test
