/*
 * Keeps delayed calls and suspended routines together in one heap ordered by due time and runs
 * those whose time has come. Entries name their owner by handle and look it up only when popped or
 * in dropDead, so an owner may die while entries wait. cancel merely marks a call; the entry
 * leaves the heap later. The heap also owns the frames of waiting routines, so whatever discards a
 * routine entry destroys its frame.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineContext.h"

namespace sp {

Scheduler::~Scheduler() { clear(); }

// The standard heap functions keep the greatest element in front, so ordering by "later" puts the
// earliest there. With due 2.0 twice and seq 5 and 7, seq 5 is popped first.
bool Scheduler::later(const Entry& a, const Entry& b) {
    if (a.due != b.due) return a.due > b.due;
    return a.seq > b.seq;
}

void Scheduler::push(Entry e) {
    heap_.push_back(e);
    std::push_heap(heap_.begin(), heap_.end(), later);
}

Scheduler::Entry Scheduler::pop() {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    Entry e = heap_.back();
    heap_.pop_back();
    return e;
}

void Scheduler::addCall(RefBase owner, int method, double due, float period) {
    push(Entry{due, nextSeq_++, owner, method, period, {}, false, -1});
}

void Scheduler::addRoutine(RefBase owner, std::coroutine_handle<> routine, double due, int64_t frame) {
    push(Entry{due, nextSeq_++, owner, -1, 0.f, routine, false, frame});
}

void Scheduler::cancel(RefBase owner, int method) {
    for (auto& e : heap_) {
        if (e.routine || e.cancelled || !(e.owner == owner)) continue;
        if (method < 0 || e.method == method) e.cancelled = true;
    }
}

bool Scheduler::has(RefBase owner, int method) const {
    for (auto& e : heap_) {
        if (e.routine || e.cancelled || !(e.owner == owner)) continue;
        if (method < 0 || e.method == method) return true;
    }
    return false;
}

void Scheduler::runDue(double now, int64_t frame) {
    // A small tolerance so that a call due at exactly t fires in the frame that reaches t,
    // despite the rounding of summed frame times.
    const double limit = now + 1e-7;
    std::vector<Entry> nextFrame;
    while (!heap_.empty() && heap_.front().due <= limit) {
        Entry e = pop();
        if (e.cancelled) continue;
        auto* owner = static_cast<Component*>(e.owner.resolveRaw());
        if (e.routine) {
            if (!owner) {
                e.routine.destroy();
                continue;
            }
            if (frame >= 0 && e.frame == frame) {
                // Set aside until the loop ends: it is still due, so pushing it back now would pop
                // it again endlessly.
                nextFrame.push_back(e);
                continue;
            }
            RoutineContext ctx(e.owner, e.due);
            runningDue_ = e.due;
            e.routine.resume();
            runningDue_ = -1.0;
            if (e.routine.done()) e.routine.destroy();
            continue;
        }
        if (!owner) continue;
        if (e.period > 0.f) {
            Entry next = e;
            // Counted from the due time, not from now, so late frames cause no drift: due 1.0,
            // period 0.5, run at 1.3, next due 1.5.
            next.due = e.due + e.period;
            next.seq = nextSeq_++;
            // Pushed before the call, so the call can cancel it. A frame longer than the period
            // fires the call again in the same pass until it has caught up with the game clock.
            push(next);
        }
        runningDue_ = e.due;
        owner->type().callMethod(*owner, e.method);
        runningDue_ = -1.0;
    }
    for (auto& e : nextFrame) push(e);
}

void Scheduler::dropDead() {
    std::vector<Entry> keep;
    keep.reserve(heap_.size());
    for (auto& e : heap_) {
        if (e.cancelled || !e.owner.resolveRaw()) {
            if (e.routine) e.routine.destroy();
            continue;
        }
        keep.push_back(e);
    }
    heap_ = std::move(keep);
    // Leaving entries out moves the rest to other places, so the heap order must be rebuilt.
    std::make_heap(heap_.begin(), heap_.end(), later);
}

void Scheduler::clear() {
    for (auto& e : heap_)
        if (e.routine) e.routine.destroy();
    heap_.clear();
}

}  // namespace sp
