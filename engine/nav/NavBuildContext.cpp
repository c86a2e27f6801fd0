/*
 * Passes Recast's build messages on to the engine log, one line each.
 */
#include "engine/nav/NavBuildContext.h"

#include <string>

#include "engine/core/Log.h"

namespace sp {

// True turns on logging and timers together in the base, so the timers are turned off again.
NavBuildContext::NavBuildContext() : rcContext(true) { enableTimer(false); }

void NavBuildContext::doLog(const rcLogCategory category, const char* msg, const int len) {
    std::string line = "Recast: ";
    if (msg != nullptr && len > 0) line.append(msg, static_cast<std::size_t>(len));
    if (category == RC_LOG_ERROR) {
        Log::error(line);
    } else {
        Log::info(line);
    }
}

}  // namespace sp
