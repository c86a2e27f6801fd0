#pragma once
#include <Recast.h>

namespace sp {

/// Recast build context that writes Recast's own messages to the game log: errors go to the
/// error channel, warnings and progress lines to the info channel, each prefixed "Recast: ".
/// Build timers are not kept. Only engine/nav sources include this header.
class NavBuildContext : public rcContext {
public:
    NavBuildContext();

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override;
};

}  // namespace sp
