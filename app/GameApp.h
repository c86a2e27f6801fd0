#pragma once
#include "app/Options.h"

namespace sp {

/// Runs the game as the options say (headless or windowed) and returns the exit status.
int runGame(const Options& options);

}  // namespace sp
