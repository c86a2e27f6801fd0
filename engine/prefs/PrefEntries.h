#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/prefs/PrefStore.h"

namespace sp {

/// The typed reads and the entry copies of PrefStore, one for each of its builds (the SQLite
/// file natively, localStorage in the browser). Both keep their keys in an ordered map of
/// variants whose first alternative stands for a value of another kind (read as the fallback),
/// then int32_t and std::string.
class PrefEntries {
public:
    /// The integer under key, or fallback when there is none or it holds another kind.
    template <class Map>
    static int32_t intOf(const Map& values, std::string_view key, int32_t fallback) {
        const auto it = values.find(key);
        if (it == values.end()) return fallback;
        const int32_t* v = std::get_if<int32_t>(&it->second);
        return v ? *v : fallback;
    }

    /// The text under key, or fallback when there is none or it holds another kind.
    template <class Map>
    static std::string textOf(const Map& values, std::string_view key, std::string_view fallback) {
        const auto it = values.find(key);
        if (it == values.end()) return std::string(fallback);
        const std::string* v = std::get_if<std::string>(&it->second);
        return v ? *v : std::string(fallback);
    }

    /// Every key with its value, in the map's (key) order.
    template <class Map>
    static std::vector<PrefStore::Entry> list(const Map& values) {
        std::vector<PrefStore::Entry> out;
        for (const auto& [key, value] : values) {
            PrefStore::Entry e;
            e.key = key;
            if (const int32_t* n = std::get_if<int32_t>(&value)) {
                e.kind = PrefStore::Entry::Kind::Int;
                e.number = *n;
            } else if (const std::string* t = std::get_if<std::string>(&value)) {
                e.kind = PrefStore::Entry::Kind::Text;
                e.text = *t;
            }
            out.push_back(std::move(e));
        }
        return out;
    }

    /// Hands each entry to set(key, value) as a Value: its integer, its text, or for an Other
    /// entry a Value made empty (its first alternative).
    template <class Value, class Set>
    static void apply(const std::vector<PrefStore::Entry>& entries, Set&& set) {
        for (const PrefStore::Entry& e : entries) {
            if (e.kind == PrefStore::Entry::Kind::Int)
                set(e.key, Value(e.number));
            else if (e.kind == PrefStore::Entry::Kind::Text)
                set(e.key, Value(e.text));
            else
                set(e.key, Value());
        }
    }
};

}  // namespace sp
