/*
 * Implements the enabled switch, resting, and delayed calls by method name. A name becomes an
 * index through the component's type, and the world's scheduler receives that index with the
 * slot-and-generation handle instead of a pointer. The delayed calls use the type, world and
 * object pointers unchecked, so the component must be attached first.
 */
#include "engine/core/Component.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineContext.h"
#include "engine/core/World.h"

namespace sp {

// A copy takes the fields of a derived class (through its own copy constructor) and the enabled
// flag; its place in the world is made anew when it is attached.
Component::Component(const Component& other) : enabled_(other.enabled_) {}

Component::~Component() = default;

const GameTime& Component::time() const { return world_->time(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // While unattached, on a template or already destroyed, only the flag changes; otherwise the
    // world is told so that it can react.
    if (object_ && !object_->isTemplate() && !destroyed_) world().componentActivity(*this);
}

RefBase Component::refBase() const { return RefBase{slot_, gen_, RefBase::Kind::Component}; }

// Reaching this default body is what marks the moment as unused, so an override that calls it also
// opts out of updates.
void Component::onUpdate() { noUpdate_ = true; }

void Component::restUntilSeen() {
    // The resting_ test keeps a component from entering the world's resting list twice.
    if (resting_ || world_->visualsWanted()) return;
    resting_ = true;
    noUpdate_ = true;  // the frame's pass drops it from the list
    world_->resting_.push_back(refBase());
}
void Component::onLateUpdate() { noLateUpdate_ = true; }

void Component::invoke(std::string_view method, float delay) {
    const int index = type_->findMethod(method);
    if (index < 0) {
        Log::error("delayed call of unknown method \"" + std::string(method) + "\" on " + object_->name());
        return;
    }
    // At game time 10 a delay of 2 is due at 12, and a negative delay counts as 0. The final 0 is
    // the period, meaning no repeat.
    world().scheduler().addCall(refBase(), index, world().time().time + (delay > 0.f ? delay : 0.f), 0.f);
}

void Component::invokeRepeating(std::string_view method, float delay, float period) {
    const int index = type_->findMethod(method);
    if (index < 0) {
        Log::error("delayed call of unknown method \"" + std::string(method) + "\" on " + object_->name());
        return;
    }
    // This only logs; the call is still scheduled below, with period 0.
    if (period <= 0.f) {
        Log::error("repeated call of \"" + std::string(method) + "\" needs a positive period; called once");
    }
    world().scheduler().addCall(refBase(), index, world().time().time + (delay > 0.f ? delay : 0.f),
                                period > 0.f ? period : 0.f);
}

void Component::cancelInvoke(std::string_view method) {
    const int index = type_->findMethod(method);
    if (index < 0) {
        Log::error("cancel of unknown method \"" + std::string(method) + "\" on " + object_->name());
        return;
    }
    world().scheduler().cancel(refBase(), index);
}

// No method has index -1, so it is passed here in place of a particular method.
void Component::cancelInvoke() { world().scheduler().cancel(refBase(), -1); }

bool Component::isInvoking(std::string_view method) const {
    const int index = type_->findMethod(method);
    if (index < 0) {
        Log::error("query of unknown method \"" + std::string(method) + "\" on " + object_->name());
        return false;
    }
    return world().scheduler().has(refBase(), index);
}

void Component::startRoutine(Routine routine) {
    // release hands over the coroutine handle, so a routine that finishes in its first resume must
    // be destroyed here. The context is built before that resume and outlives it.
    auto h = routine.release();
    if (!h) return;
    RoutineContext ctx(refBase(), world().time().time);
    h.resume();
    if (h.done()) h.destroy();
}

}  // namespace sp
