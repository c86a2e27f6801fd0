#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace ORVETH::OV {

/// An event without arguments. Listeners run in the order they were added; a listener added or
/// removed while the event is being raised takes effect from the next raise.
class AdEvent {
public:
    using Listener = std::function<void()>;

    /// Adds a listener; the id removes it again.
    int Add(Listener listener) {
        const int id = nextId_++;
        listeners_.emplace_back(id, std::move(listener));
        return id;
    }
    void Remove(int id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
            if (it->first == id) {
                listeners_.erase(it);
                return;
            }
        }
    }
    void Raise() const {
        const auto snapshot = listeners_;
        for (const auto& [id, fn] : snapshot) fn();
    }
    size_t ListenerCount() const { return listeners_.size(); }
    void Clear() { listeners_.clear(); }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

}  // namespace ORVETH::OV
