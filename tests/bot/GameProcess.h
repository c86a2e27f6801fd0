#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sp::test {

/// What one run of the game binary left behind.
struct ProcessResult {
    int exitCode = -1;         ///< -1 when it did not exit by itself
    bool killed = false;       ///< ended by SIGKILL from the caller
    double cpuSeconds = 0.0;   ///< user + system time of the process
    std::string out;           ///< everything it wrote to stdout
};

/// Runs the game binary with args and waits for it. With killAfterSeconds >= 0 it is killed with
/// SIGKILL once that much wall time has passed (if still running).
ProcessResult runGame(const std::vector<std::string>& args, double killAfterSeconds = -1.0);

/// Several runs at once, at most one per processor available, results in the order of the argument
/// lists. killAfter (empty, or one entry per run) kills runs as runGame does.
std::vector<ProcessResult> runGames(const std::vector<std::vector<std::string>>& runs,
                                    const std::vector<double>& killAfter = {});

/// The --report object of a run (its last stdout line), field name -> value as written.
std::map<std::string, double> parseReport(const std::string& out);

/// The "purchase_times" list of a run's --report object (empty when there is none).
std::vector<double> parsePurchaseTimes(const std::string& out);

/// A fresh, empty folder under the system's temp folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace sp::test
