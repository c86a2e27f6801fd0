#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace sp {

/// Names one entry of a HandleTable: its slot and the generation the slot had when the entry was
/// made. Generation 0 never names an entry, and neither does slot 0, so {0, 0} is the null handle.
struct Handle {
    uint32_t slot = 0;
    uint32_t gen = 0;
    bool isNull() const { return gen == 0; }
    friend bool operator==(const Handle&, const Handle&) = default;
};

/// Values reached through weak handles: a handle of an erased entry answers null, also after its
/// slot has been taken by a new entry (each erase moves the slot to its next generation).
///
/// Slots are reused last-freed first. Iteration visits the live entries in slot order, which
/// depends only on the order of the inserts and erases, so it is the same on every run. Pointers
/// to values stay valid until the next insert (the slots live in one array); erasing leaves the
/// other entries where they are.
///
/// `Generation` is the unsigned type a slot counts its generations in. After its largest value
/// it starts again at 1 (never 0): a handle kept across that many reuses of one slot would name
/// the new entry, which a 32-bit count puts out of reach.
template <class T, class Generation = uint32_t>
class HandleTable {
    static_assert(std::is_unsigned_v<Generation> && !std::is_same_v<Generation, bool>,
                  "generations count in an unsigned integer type");
    static_assert(sizeof(Generation) <= sizeof(uint32_t), "a handle holds 32 bits of generation");

    // The generation and flag come first: a lookup reads them and the start of the value in one
    // go, whatever the size of the value.
    struct Slot {
        Generation gen = 1;
        bool live = false;
        T value{};
    };

public:
    HandleTable() : slots_(1) {}  // slot 0 is never handed out

    /// Stores value in a free slot (the last one freed) or a new one.
    Handle insert(T value) {
        uint32_t s;
        if (!free_.empty()) {
            s = free_.back();
            free_.pop_back();
        } else {
            s = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& slot = slots_[s];
        slot.value = std::move(value);
        slot.live = true;
        ++live_;
        return Handle{s, slot.gen};
    }

    /// The entry the handle names, or null when it was erased (or never existed).
    T* get(Handle h) {
        if (h.slot >= slots_.size()) return nullptr;
        Slot& s = slots_[h.slot];
        return s.live && s.gen == h.gen ? &s.value : nullptr;
    }
    const T* get(Handle h) const { return const_cast<HandleTable*>(this)->get(h); }
    bool contains(Handle h) const { return get(h) != nullptr; }

    /// Removes the entry (its value is reset) and moves the slot to its next generation. Returns
    /// false, changing nothing, for a handle that names no entry.
    bool erase(Handle h) {
        if (!get(h)) return false;
        Slot& s = slots_[h.slot];
        s.value = T{};
        s.live = false;
        s.gen = nextGeneration(s.gen);
        free_.push_back(h.slot);
        --live_;
        return true;
    }

    /// Live entries.
    size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }

    /// Calls fn(handle, value) for every live entry in slot order. fn may erase entries (an
    /// erased one that comes later is skipped) but must not insert.
    template <class Fn>
    void forEach(Fn&& fn) {
        for (uint32_t s = 1; s < slots_.size(); ++s)
            if (slots_[s].live) fn(Handle{s, slots_[s].gen}, slots_[s].value);
    }

    /// Walks the live values in slot order (like forEach, without the handles).
    template <class Slots, class Value>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator(Slots* at, Slots* end) : at_(at), end_(end) { skip(); }
        reference operator*() const { return at_->value; }
        pointer operator->() const { return &at_->value; }
        Iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

    private:
        void skip() {
            while (at_ != end_ && !at_->live) ++at_;
        }
        Slots* at_;
        Slots* end_;
    };
    using iterator = Iterator<Slot, T>;
    using const_iterator = Iterator<const Slot, const T>;
    iterator begin() { return iterator(slots_.data() + 1, slots_.data() + slots_.size()); }
    iterator end() { return iterator(slots_.data() + slots_.size(), slots_.data() + slots_.size()); }
    const_iterator begin() const { return const_iterator(slots_.data() + 1, slots_.data() + slots_.size()); }
    const_iterator end() const {
        return const_iterator(slots_.data() + slots_.size(), slots_.data() + slots_.size());
    }

    static Generation nextGeneration(Generation g) {
        return g == std::numeric_limits<Generation>::max() ? Generation{1} : static_cast<Generation>(g + 1u);
    }

private:
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;  // freed slots, the last freed at the back
    size_t live_ = 0;
};

}  // namespace sp
