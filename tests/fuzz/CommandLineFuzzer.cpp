// Feeds arbitrary argument lists (the input split at NUL bytes) to the command-line parser:
// it accepts them within the documented bounds or refuses them with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Options.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{"sunpetal-diner"};
    std::string word;
    for (std::size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty() && words.size() < 64) words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    std::string error;
    const auto options = sp::parseOptions(static_cast<int>(words.size()), argv.data(), error);
    if (!options) {
        check(!error.empty());
        return 0;
    }
    check(error.empty());
    if (options->seconds) check(*options->seconds >= 0.0 && *options->seconds <= sp::Options::kMaxSeconds);
    check(options->stressTables >= -1 && options->stressTables <= sp::Options::kMaxStressTables);
    check(options->stressWaiters >= 0 && options->stressWaiters <= sp::Options::kMaxStress);
    for (const std::optional<std::string>* path : {&options->savePath, &options->settingsPath, &options->screenshotPath}) {
        // A path is either not given or given in full: never an empty one.
        check(!*path || (!(*path)->empty() && (*path)->find('\0') == std::string::npos));
    }
    // The same words parse the same way a second time (the parser keeps no state between runs).
    std::string again;
    const auto second = sp::parseOptions(static_cast<int>(words.size()), argv.data(), again);
    check(second && second->seconds == options->seconds && second->seed == options->seed &&
          second->savePath == options->savePath && second->headless == options->headless);
    return 0;
}
