/*
 * Turns the command line into an exit status: 2 with the reason and usage on stderr for unusable
 * arguments, 0 after printing help or version, otherwise runGame's result.
 */
#include <cstdio>
#include <string>

#include "app/GameApp.h"
#include "app/Options.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = sp::parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "sunpetal-diner: %s\n%s", error.c_str(), sp::usageText().c_str());
        return 2;
    }
    if (options->help) {
        std::printf("%s", sp::usageText().c_str());
        return 0;
    }
    if (options->version) {
        std::printf("%s\n", sp::versionText().c_str());
        return 0;
    }
    return sp::runGame(*options);
}
