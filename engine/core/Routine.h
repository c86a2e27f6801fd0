#pragma once
#include <coroutine>
#include <exception>
#include <utility>

namespace sp {

class World;

/// A wait-and-resume routine: a C++20 coroutine owned by a component. It runs up to its first
/// `co_await`, then resumes on game time; it ends with its component.
///
///     Routine DestroyIfNobodyCame() {
///         co_await WaitSeconds{3.f};
///         ...
///     }
///     startRoutine(DestroyIfNobodyCame());
class Routine {
public:
    struct promise_type {
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, nullptr);
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { if (handle_) handle_.destroy(); }

    /// Gives up ownership of the coroutine frame (to the world's scheduler).
    Handle release() { return std::exchange(handle_, nullptr); }

private:
    Handle handle_;
};

/// Awaitable: suspends the routine for the given seconds of game time.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

}  // namespace sp
