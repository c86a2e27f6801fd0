#pragma once
// The game's frame benchmarks time one warmed-up session of the generated restaurant per
// (tables, waiters) argument pair: made once, on the first repetition that asks for it, and kept
// for every later one, so that each repetition steps on from the same kind of busy state.
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "app/GameSession.h"
#include "engine/core/Log.h"

class WarmSessions {
public:
    /// The session of setup with tables tables and waiters waiters, warmed up by warmUp when it
    /// is made (the log's info lines are not echoed from then on).
    static sp::GameSession& get(sp::GameSession::Setup setup, int tables, int waiters,
                                const std::function<void(sp::GameSession&)>& warmUp) {
        static std::map<std::pair<int, int>, std::unique_ptr<sp::GameSession>> sessions;
        auto& slot = sessions[{tables, waiters}];
        if (!slot) {
            sp::Log::setEchoInfo(false);
            setup.scene.stressTables = tables;
            setup.scene.stressWaiters = waiters;
            slot = std::make_unique<sp::GameSession>(setup);
            warmUp(*slot);
        }
        return *slot;
    }
};
