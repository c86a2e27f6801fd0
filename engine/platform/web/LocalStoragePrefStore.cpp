// The preference store of the browser build: PrefStore's interface on the page's localStorage.
// The whole store is one value (a JSON object of integers and texts) under the key
// "sunpetal:" + path; commitFrame() (at most once per commit interval) and commitNow() write it
// in one setItem call, synchronously, so a frame's
// changes land together or not at all. A value that cannot be read is moved aside to a key of
// its own (never overwritten) and the store starts empty, as a damaged save file is today.
// Where no localStorage exists (node), the page script gives an in-memory one.
// A stored value of another kind (not a 32-bit integer under "ints", not a text under "texts")
// is kept as it was found: the key exists and reads as the fallback, and it is written back
// unchanged.
#include "engine/prefs/PrefStore.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/prefs/PrefEntries.h"

namespace sp {
namespace {

// The value under key as UTF-8 (malloc'ed, freed by the caller), or null when there is none.
EM_JS(char*, sp_storage_get, (const char* key), {
    var v = spStorageArea().getItem(UTF8ToString(key));
    if (v === null || v === undefined) return 0;
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});
// 1 when written; 0 when the storage refused (quota, private mode).
EM_JS(int, sp_storage_set, (const char* key, const char* value), {
    try {
        spStorageArea().setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});

// A value of another kind, as found (null for one set through setEntries).
struct Other {
    nlohmann::json raw;
    bool inTexts = false;  // the section it was found in
};
using Value = std::variant<Other, int32_t, std::string>;

std::optional<std::string> readKey(const std::string& key) {
    char* raw = sp_storage_get(key.c_str());
    if (raw == nullptr) return std::nullopt;
    std::string text(raw);
    std::free(raw);
    return text;
}

constexpr int kFormat = 1;

// Parses a stored value; on failure, why.
bool parseStore(const std::string& text, std::map<std::string, Value, std::less<>>& out, std::string& why) {
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        why = "not a JSON object";
        return false;
    }
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_number_integer() || format->get<int>() != kFormat) {
        why = "unknown format";
        return false;
    }
    const auto ints = doc.find("ints");
    const auto texts = doc.find("texts");
    if (ints == doc.end() || !ints->is_object() || texts == doc.end() || !texts->is_object()) {
        why = "missing sections";
        return false;
    }
    for (const auto& [k, v] : ints->items()) {
        // An integer outside 32 bits (or any other type) reads as the fallback, like in the file store.
        if (v.is_number_integer() && v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX) {
            out[k] = static_cast<int32_t>(v.get<int64_t>());
        } else {
            out[k] = Other{v, false};
        }
    }
    for (const auto& [k, v] : texts->items()) {
        if (v.is_string()) {
            out[k] = v.get<std::string>();
        } else if (out.find(k) == out.end()) {
            out[k] = Other{v, true};
        }
    }
    return true;
}

}  // namespace

struct PrefStore::Impl {
    std::string path;
    std::string key;  // "" for an in-memory store
    std::string movedAside;
    bool refused = false;
    std::string refusal;
    bool dirty = false;
    bool failureLogged = false;
    // commitFrame() writes at most once per commitInterval (zero: at every call).
    std::chrono::steady_clock::duration commitInterval{0};
    std::chrono::steady_clock::time_point lastCommitStart;
    std::map<std::string, Value, std::less<>> values;

    void refuse(const std::string& why) {
        refused = true;
        refusal = why;
        Log::error(why);
    }

    void open() {
        key = "sunpetal:" + path;
        const std::optional<std::string> text = readKey(key);
        if (!text) return;  // a new save
        std::string why;
        if (parseStore(*text, values, why)) return;
        values.clear();
        // Keep the damaged value under a key of its own, never over an earlier one.
        std::string target = key + ".damaged";
        for (int n = 2; readKey(target); ++n) target = key + ".damaged-" + std::to_string(n);
        if (!sp_storage_set(target.c_str(), text->c_str())) {
            refuse("Preference store " + path + " cannot be used (" + why + ") and could not be moved aside");
            return;
        }
        movedAside = target.substr(std::string("sunpetal:").size());
        Log::error("Preference store " + path + " cannot be used (" + why + "); moved it to " + movedAside +
                   " and started anew");
    }

    void commitPaced() {
        if (commitInterval.count() > 0 && std::chrono::steady_clock::now() - lastCommitStart < commitInterval)
            return;
        commit();
    }

    void commit() {
        if (!dirty || refused || key.empty()) return;
        lastCommitStart = std::chrono::steady_clock::now();
        nlohmann::json doc = {{"format", kFormat}, {"ints", nlohmann::json::object()}, {"texts", nlohmann::json::object()}};
        for (const auto& [k, v] : values) {
            if (const int32_t* i = std::get_if<int32_t>(&v)) {
                doc["ints"][k] = *i;
            } else if (const std::string* t = std::get_if<std::string>(&v)) {
                doc["texts"][k] = *t;
            } else {
                const Other& o = std::get<Other>(v);
                doc[o.inTexts ? "texts" : "ints"][k] = o.raw;
            }
        }
        const std::string text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (!sp_storage_set(key.c_str(), text.c_str())) {
            if (!failureLogged) {
                Log::error("Preference store " + path + ": writing failed (the browser's storage refused it); " +
                           "the changes stay pending");
                failureLogged = true;
            }
            return;
        }
        if (failureLogged) Log::info("Preference store " + path + " can be written again; saving resumed");
        failureLogged = false;
        dirty = false;
    }
};

PrefStore::PrefStore(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    if (path.empty()) {
        impl_->refuse("Preference store: an empty path names no file; nothing was written");
        return;
    }
    impl_->open();
}

PrefStore::PrefStore() : impl_(std::make_unique<Impl>()) {}

PrefStore::~PrefStore() { impl_->commit(); }

int32_t PrefStore::getInt(std::string_view key, int32_t fallback) const {
    return PrefEntries::intOf(impl_->values, key, fallback);
}

std::string PrefStore::getString(std::string_view key, std::string_view fallback) const {
    return PrefEntries::textOf(impl_->values, key, fallback);
}

bool PrefStore::hasKey(std::string_view key) const { return impl_->values.find(key) != impl_->values.end(); }

void PrefStore::setInt(std::string_view key, int32_t value) {
    impl_->values[std::string(key)] = value;
    impl_->dirty = true;
}

void PrefStore::setString(std::string_view key, std::string_view value) {
    impl_->values[std::string(key)] = std::string(value);
    impl_->dirty = true;
}

void PrefStore::deleteKey(std::string_view key) {
    const auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return;
    impl_->values.erase(it);
    impl_->dirty = true;
}

void PrefStore::deleteAll() {
    impl_->values.clear();
    impl_->dirty = true;
}

std::vector<PrefStore::Entry> PrefStore::entries() const { return PrefEntries::list(impl_->values); }

void PrefStore::setEntries(const std::vector<Entry>& entries) {
    PrefEntries::apply<Value>(entries, [this](const std::string& key, Value value) {
        impl_->values[key] = std::move(value);
        impl_->dirty = true;
    });
}

void PrefStore::commitFrame() { impl_->commitPaced(); }

void PrefStore::commitNow() { impl_->commit(); }

void PrefStore::setCommitInterval(double seconds) {
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 60.0) : 0.0;
    impl_->commitInterval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(clamped));
}

const std::string& PrefStore::path() const { return impl_->path; }
const std::string& PrefStore::movedAsidePath() const { return impl_->movedAside; }
bool PrefStore::refused() const { return impl_->refused; }
const std::string& PrefStore::refusal() const { return impl_->refusal; }
bool PrefStore::saving() const { return !impl_->refused && !impl_->failureLogged; }
uint64_t PrefStore::checkpointsDone() const { return 0; }

std::string PrefStore::defaultPath(std::string_view folder) { return std::string(folder) + "/prefs"; }

}  // namespace sp
