#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"

namespace sp {

namespace detail {
/// What a connection needs of its signal, whatever the signal's arguments.
class SignalCore {
public:
    virtual ~SignalCore() = default;
    virtual void disconnect(uint64_t id) = 0;
    virtual bool connected(uint64_t id) const = 0;
};
}  // namespace detail

/// Names one callback of a Signal. Copies name the same callback. Safe to use after the signal
/// is gone (then it is simply not connected).
class Connection {
public:
    Connection() = default;
    /// Takes the callback out of its signal; nothing when already out or the signal is gone.
    void disconnect() {
        if (auto core = core_.lock()) core->disconnect(id_);
        core_.reset();
    }
    /// True while the callback is in its signal and its owner (if it has one) exists.
    bool connected() const {
        auto core = core_.lock();
        return core && core->connected(id_);
    }
    /// The callback's number within its signal (0 for an empty connection).
    uint64_t id() const { return id_; }

private:
    template <class...>
    friend class Signal;
    Connection(std::weak_ptr<detail::SignalCore> core, uint64_t id) : core_(std::move(core)), id_(id) {}

    std::weak_ptr<detail::SignalCore> core_;
    uint64_t id_ = 0;
};

/// A connection that disconnects when it is destroyed or given another one: a member of the
/// listening object keeps its callbacks exactly as long as the object. A copy starts empty (it
/// does not take over the original's callback), so objects holding one stay copyable.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection connection) : connection_(std::move(connection)) {}
    ScopedConnection(const ScopedConnection&) {}
    ScopedConnection& operator=(const ScopedConnection& other) {
        if (this != &other) disconnect();
        return *this;
    }
    ScopedConnection(ScopedConnection&& other) noexcept : connection_(std::move(other.connection_)) {
        other.connection_ = Connection();
    }
    ScopedConnection& operator=(ScopedConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            connection_ = std::move(other.connection_);
            other.connection_ = Connection();
        }
        return *this;
    }
    ~ScopedConnection() { disconnect(); }

    void disconnect() {
        connection_.disconnect();
        connection_ = Connection();
    }
    bool connected() const { return connection_.connected(); }
    /// Gives up the ownership: the callback stays connected.
    Connection release() {
        Connection out = std::move(connection_);
        connection_ = Connection();
        return out;
    }

private:
    Connection connection_;
};

/// A list of callbacks called in the order they were connected.
///
/// A callback may be bound to an owner (an object or a component): once the owner no longer
/// exists it is skipped and dropped, so it never runs on a destroyed listener. Emitting is safe
/// against changes made by the callbacks themselves: one connected during an emit is called from
/// the next emit on; one disconnected during an emit (by itself or by another) is not called
/// again, even later in the same emit, and every other callback still hears the event once.
///
/// A copy of a signal has the same callbacks but its own list: connections keep naming the
/// callbacks of the signal that made them.
template <class... Args>
class Signal {
public:
    using Callback = std::function<void(Args...)>;

    Signal() : core_(std::make_shared<Core>()) {}
    Signal(const Signal& other) : core_(std::make_shared<Core>()) { core_->copyFrom(*other.core_); }
    Signal& operator=(const Signal& other) {
        if (this != &other) {
            core_->clear();
            core_->copyFrom(*other.core_);
        }
        return *this;
    }

    /// Connects a callback that runs until it is disconnected.
    Connection connect(Callback callback) { return core_->add(RefBase{}, false, std::move(callback), core_); }
    /// Connects a callback bound to `owner`: it runs until it is disconnected or the owner is gone.
    Connection connect(const RefBase& owner, Callback callback) {
        return core_->add(owner, true, std::move(callback), core_);
    }
    /// Takes out the callback with that number (Connection::id); nothing when there is none.
    void disconnect(uint64_t id) { core_->disconnect(id); }
    /// Takes out every callback.
    void clear() { core_->clear(); }

    /// Calls each connected callback once, in the order connected.
    template <class... A>
    void emit(A&&... args) {
        // Held for the emit: a callback may destroy the signal's holder.
        const std::shared_ptr<Core> core = core_;
        auto& entries = core->entries;
        const size_t n = entries.size();
        ++core->emitting;
        for (size_t i = 0; i < n && i < entries.size(); ++i) {
            if (!core->live(entries[i])) continue;
            Callback callback = entries[i].callback;  // the list may grow while it runs
            if (callback) callback(args...);
        }
        if (--core->emitting == 0) core->sweep();
    }

    /// Callbacks that would be called now (connected, with their owner still there).
    size_t size() const {
        size_t count = 0;
        for (const Entry& e : core_->entries)
            if (core_->live(e)) ++count;
        return count;
    }
    bool empty() const { return size() == 0; }

private:
    struct Entry {
        uint64_t id;
        RefBase owner;
        bool bound;
        bool removed;
        Callback callback;
    };
    class Core : public detail::SignalCore {
    public:
        std::vector<Entry> entries;
        uint64_t nextId = 1;
        int emitting = 0;  // nesting depth of emit

        Connection add(const RefBase& owner, bool bound, Callback callback, const std::shared_ptr<Core>& self) {
            const uint64_t id = nextId++;
            entries.push_back({id, owner, bound, false, std::move(callback)});
            return Connection(std::weak_ptr<detail::SignalCore>(self), id);
        }
        static bool live(const Entry& e) { return !e.removed && (!e.bound || e.owner.resolveRaw() != nullptr); }
        void disconnect(uint64_t id) override {
            for (size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].id != id) continue;
                // Erasing during an emit would shift the entries it is walking: mark it instead.
                if (emitting > 0) {
                    entries[i].removed = true;
                    entries[i].callback = nullptr;
                } else {
                    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
                }
                return;
            }
        }
        bool connected(uint64_t id) const override {
            for (const Entry& e : entries)
                if (e.id == id) return live(e);
            return false;
        }
        void clear() {
            if (emitting == 0) {
                entries.clear();
                return;
            }
            for (Entry& e : entries) {
                e.removed = true;
                e.callback = nullptr;
            }
        }
        void sweep() {
            size_t w = 0;
            for (size_t r = 0; r < entries.size(); ++r)
                if (live(entries[r])) {
                    if (w != r) entries[w] = std::move(entries[r]);
                    ++w;
                }
            entries.resize(w);
        }
        void copyFrom(const Core& other) {
            for (const Entry& e : other.entries)
                if (!e.removed) entries.push_back(e);
            nextId = other.nextId;
        }
    };

    std::shared_ptr<Core> core_;
};

}  // namespace sp
