#pragma once
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"

namespace sp {

/// Delayed calls by method index and suspended routines, ordered by due game time.
/// Entries are bound to their owner's handle: a dead owner's entries are dropped unrun.
class Scheduler {
public:
    ~Scheduler();
    void addCall(RefBase owner, int method, double due, float period);
    /// frame: the frame in which the routine suspended; it resumes in a later frame at the soonest.
    void addRoutine(RefBase owner, std::coroutine_handle<> routine, double due, int64_t frame = -1);
    void cancel(RefBase owner, int method);  ///< method -1: every delayed call of the owner
    bool has(RefBase owner, int method) const;

    /// Runs everything due at or before now, in due order (ties in scheduling order). A routine
    /// resumes at most once per frame: one that suspended in this frame waits for the next, so a
    /// loop of zero-second waits hands the frame back.
    void runDue(double now, int64_t frame = -1);
    /// Drops routines and calls whose owner no longer exists.
    void dropDead();
    void clear();
    std::size_t size() const { return heap_.size(); }
    /// While runDue runs a call or a routine: the game time it was due at (the frame that runs it
    /// may be later); otherwise negative. Sounds started by the call are placed at that time.
    double runningDue() const { return runningDue_; }

private:
    struct Entry {
        double due;
        uint64_t seq;
        RefBase owner;
        int method;       // -1 for a routine
        float period;     // > 0: repeated
        std::coroutine_handle<> routine;
        bool cancelled;
        int64_t frame;    // routines: the frame they suspended in

    };
    static bool later(const Entry& a, const Entry& b);
    void push(Entry e);
    Entry pop();

    std::vector<Entry> heap_;
    uint64_t nextSeq_ = 0;
    double runningDue_ = -1.0;
};

}  // namespace sp
