/*
 * Connects coroutines to the world's scheduler. A RoutineContext names the running routine's owner
 * and resume time, and WaitSeconds reads both to queue the handle for its next resume.
 */
#include "engine/core/Routine.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/RoutineContext.h"
#include "engine/core/World.h"

namespace sp {
namespace {
// One per thread, pointing at the innermost live context; each context restores its predecessor,
// so they must end in reverse order.
thread_local RoutineContext* g_context = nullptr;
}

RoutineContext::RoutineContext(RefBase owner, double now) : owner_(owner), now_(now), previous_(g_context) {
    g_context = this;
}
RoutineContext::~RoutineContext() { g_context = previous_; }
const RefBase* RoutineContext::owner() { return g_context ? &g_context->owner_ : nullptr; }
double RoutineContext::now() { return g_context ? g_context->now_ : 0.0; }

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrows the exception in flight to learn its type. It is logged and goes no further.
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::error("routine ended by an exception");
    }
}

void WaitSeconds::await_suspend(std::coroutine_handle<> h) const {
    World* w = World::current();
    const RefBase* owner = RoutineContext::owner();
    if (!w || !owner) {
        Log::error("a routine waited outside of a running routine; it is dropped");
        h.destroy();
        return;
    }
    // Waits chain from the due time they resumed at, so a loop of waits does not drift with
    // the frame length.
    const double base = RoutineContext::now();
    // Negative and NaN waits both become 0.
    const float s = seconds > 0.f ? seconds : 0.f;
    w->scheduler().addRoutine(*owner, h, base + s, w->currentFrame());
}

}  // namespace sp
