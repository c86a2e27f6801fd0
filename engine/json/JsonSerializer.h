#pragma once
// The serialiser for plain records. A record lists its fields once, in a static function
//
//     template <class Self, class Visit>
//     static void visitFields(Self& self, Visit&& visit) { visit("player", self.player); ... }
//
// which serves both writing (Self const) and reading. Supported field types: bool, int, std::int64_t,
// double, float, std::string, std::optional<T> (absent is written as null), std::vector<T> and other
// records. Reading follows the JSON reader's rules; a member that is missing or null leaves the field
// as the record's default constructor set it (an optional becomes absent on null).
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/json/JsonNode.h"
#include "engine/json/JsonWriter.h"

namespace sp {

template <class T>
concept JsonRecord = requires(T& record) {
    T::visitFields(record, [](const char*, auto&) {});
};

inline void writeJsonValue(JsonWriter& w, bool v) { w.value(v); }
inline void writeJsonValue(JsonWriter& w, int v) { w.value(static_cast<std::int64_t>(v)); }
inline void writeJsonValue(JsonWriter& w, std::int64_t v) { w.value(v); }
inline void writeJsonValue(JsonWriter& w, double v) { w.value(v); }
inline void writeJsonValue(JsonWriter& w, float v) { w.value(static_cast<double>(v)); }
inline void writeJsonValue(JsonWriter& w, const std::string& v) { w.value(std::string_view(v)); }
template <class T>
void writeJsonValue(JsonWriter& w, const std::optional<T>& v);
template <class T>
void writeJsonValue(JsonWriter& w, const std::vector<T>& v);
template <JsonRecord T>
void writeJsonValue(JsonWriter& w, const T& record);

template <class T>
void writeJsonValue(JsonWriter& w, const std::optional<T>& v) {
    if (v) writeJsonValue(w, *v);
    else w.null();
}
template <class T>
void writeJsonValue(JsonWriter& w, const std::vector<T>& v) {
    w.beginArray();
    for (const T& element : v) writeJsonValue(w, element);
    w.endArray();
}
template <JsonRecord T>
void writeJsonValue(JsonWriter& w, const T& record) {
    w.beginObject();
    T::visitFields(record, [&w](const char* name, const auto& field) {
        w.key(name);
        writeJsonValue(w, field);
    });
    w.endObject();
}

inline void readJsonValue(const JsonNode& n, bool& out) {
    if (n.kind() == JsonNode::Kind::Bool) out = n.asBool();
}
inline void readJsonValue(const JsonNode& n, int& out) {
    if (!n.isNull()) out = n.asInt();
}
inline void readJsonValue(const JsonNode& n, std::int64_t& out) {
    // Whole numbers up to 2^53 travel exactly; larger ones through a double.
    if (n.kind() == JsonNode::Kind::Number || n.kind() == JsonNode::Kind::String) {
        const double d = n.asDouble();
        if (d >= 9223372036854775807.0) out = INT64_MAX;
        else if (d <= -9223372036854775808.0) out = INT64_MIN;
        else if (d == d) out = static_cast<std::int64_t>(d);
    }
}
inline void readJsonValue(const JsonNode& n, double& out) {
    if (n.kind() == JsonNode::Kind::Number || n.kind() == JsonNode::Kind::String) out = n.asDouble();
}
inline void readJsonValue(const JsonNode& n, float& out) {
    if (n.kind() == JsonNode::Kind::Number || n.kind() == JsonNode::Kind::String)
        out = static_cast<float>(n.asDouble());
}
inline void readJsonValue(const JsonNode& n, std::string& out) {
    if (!n.isNull()) out = *n.asText();
}
template <class T>
void readJsonValue(const JsonNode& n, std::optional<T>& out);
template <class T>
void readJsonValue(const JsonNode& n, std::vector<T>& out);
template <JsonRecord T>
void readJsonValue(const JsonNode& n, T& record);

template <class T>
void readJsonValue(const JsonNode& n, std::optional<T>& out) {
    if (n.isMissing()) return;
    if (n.isNull()) {
        out.reset();
        return;
    }
    T value{};
    readJsonValue(n, value);
    out = std::move(value);
}
template <class T>
void readJsonValue(const JsonNode& n, std::vector<T>& out) {
    if (n.kind() != JsonNode::Kind::Array) return;
    out.clear();
    for (const JsonNode& child : n.children()) {
        T element{};
        readJsonValue(child, element);
        out.push_back(std::move(element));
    }
}
template <JsonRecord T>
void readJsonValue(const JsonNode& n, T& record) {
    if (n.kind() != JsonNode::Kind::Object) return;
    T::visitFields(record, [&n](const char* name, auto& field) { readJsonValue(n[name], field); });
}

/// The value as JSON text; indented when pretty.
template <class T>
std::string toJson(const T& value, bool pretty = false) {
    JsonWriter w;
    writeJsonValue(w, value);
    return w.text(pretty);
}

/// A value read from JSON text, starting from a default-constructed T. Throws JsonError on text
/// that is not JSON.
template <class T>
T fromJson(std::string_view text) {
    T value{};
    readJsonValue(JsonNode::parse(text), value);
    return value;
}

}  // namespace sp
