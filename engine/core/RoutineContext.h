#pragma once
#include "engine/core/Ref.h"

namespace sp {

/// While alive, names the component whose routine is running and the game time it resumed at,
/// so a wait inside the routine knows where to register itself. Nests.
class RoutineContext {
public:
    RoutineContext(RefBase owner, double now);
    ~RoutineContext();
    static const RefBase* owner();
    static double now();

private:
    RefBase owner_;
    double now_;
    RoutineContext* previous_;
};

}  // namespace sp
