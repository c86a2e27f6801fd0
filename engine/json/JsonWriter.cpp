/*
 * Builds a JSON tree in memory from the calls and renders it only when text() or spacedLine()
 * asks. Scalars and containers alike go through State::place(), which puts them at the root, under
 * the pending key or at the end of the innermost open array. The begin calls push the placed
 * container on a stack and the end calls pop it, so they must nest.
 */
#include "engine/json/JsonWriter.h"

#include <cassert>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

namespace sp {

using Json = nlohmann::ordered_json;

struct JsonWriter::State {
    Json root;
    // These point into the tree. They stay valid because new values go only to the innermost
    // container, so an open one gets no new sibling that could move it.
    std::vector<Json*> open;  // containers being filled, innermost last
    std::string pendingKey;
    bool hasKey = false;
    bool hasRoot = false;

    Json& place(Json value) {
        if (open.empty()) {
            assert(!hasRoot && "JsonWriter: a second top-level value");
            root = std::move(value);
            hasRoot = true;
            return root;
        }
        Json& parent = *open.back();
        if (parent.is_object()) {
            assert(hasKey && "JsonWriter: object member without key()");
            hasKey = false;
            // A repeated name finds the existing member, so the later value replaces the earlier
            // one in its first position.
            Json& slot = parent[pendingKey];
            slot = std::move(value);
            return slot;
        }
        parent.push_back(std::move(value));
        return parent.back();
    }
};

JsonWriter::JsonWriter() : state_(std::make_unique<State>()) {}
JsonWriter::~JsonWriter() = default;

void JsonWriter::beginObject() { state_->open.push_back(&state_->place(Json::object())); }
void JsonWriter::beginArray() { state_->open.push_back(&state_->place(Json::array())); }
void JsonWriter::endObject() {
    assert(!state_->open.empty() && state_->open.back()->is_object());
    state_->open.pop_back();
}
void JsonWriter::endArray() {
    assert(!state_->open.empty() && state_->open.back()->is_array());
    state_->open.pop_back();
}
void JsonWriter::key(std::string_view name) {
    state_->pendingKey.assign(name);
    state_->hasKey = true;
}
void JsonWriter::value(std::int64_t number) { state_->place(Json(number)); }
void JsonWriter::value(std::uint64_t number) { state_->place(Json(number)); }
void JsonWriter::value(double number) { state_->place(Json(number)); }
void JsonWriter::value(double number, int maxDecimals) {
    const double scale = std::pow(10.0, maxDecimals);
    // With maxDecimals 2, 0.256 is scaled to 25.6, rounded to 26 and stored as 0.26; halves round
    // away from zero.
    const double rounded = std::round(number * scale) / scale;
    // A whole value is written as an integer ("5", not "5.0"); the shortest text of any other
    // rounded value has at most maxDecimals decimals.
    constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
    // The bound keeps the cast in range and exact. NaN and the infinities fail this test and stay
    // doubles, which dump() writes as null. A rounded -0.0 passes, and the cast makes it 0.
    if (rounded == std::trunc(rounded) && std::abs(rounded) < kExactIntegers)
        state_->place(Json(static_cast<std::int64_t>(rounded)));
    else
        state_->place(Json(rounded));
}
void JsonWriter::value(bool flag) { state_->place(Json(flag)); }
void JsonWriter::value(std::string_view text) { state_->place(Json(std::string(text))); }
void JsonWriter::null() { state_->place(Json(nullptr)); }

std::string JsonWriter::text(bool pretty) const {
    // Invalid UTF-8 in a record's text is written with replacement characters rather than failing.
    return state_->root.dump(pretty ? 4 : -1, ' ', false, Json::error_handler_t::replace);
}

namespace {

void writeSpaced(const Json& v, std::string& out) {
    if (v.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [k, member] : v.items()) {
            if (!first) out += ", ";
            first = false;
            // Dumping the name as a JSON string adds its quotes and escapes.
            out += Json(k).dump(-1, ' ', false, Json::error_handler_t::replace);
            out += ": ";
            writeSpaced(member, out);
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        bool first = true;
        for (const Json& element : v) {
            if (!first) out += ", ";
            first = false;
            writeSpaced(element, out);
        }
        out += ']';
    } else {
        out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

}  // namespace

std::string JsonWriter::spacedLine() const {
    std::string out;
    writeSpaced(state_->root, out);
    return out;
}

}  // namespace sp
