#include "engine/json/JsonNode.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

#include "engine/json/JsonError.h"

namespace sp {
namespace {

using Json = nlohmann::ordered_json;  // keeps object members in document order

const Json* asJson(const void* node) { return static_cast<const Json*>(node); }

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// True for a number token of the JSON grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    if (i >= t.size() || !isDigitChar(t[i])) return false;
    if (t[i] == '0') ++i;
    else while (i < t.size() && isDigitChar(t[i])) ++i;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (i >= t.size() || !isDigitChar(t[i])) return false;
        while (i < t.size() && isDigitChar(t[i])) ++i;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (i >= t.size() || !isDigitChar(t[i])) return false;
        while (i < t.size() && isDigitChar(t[i])) ++i;
    }
    return i == t.size();
}

// One pass over the text outside strings, before the JSON library sees it:
//  - the nesting depth is checked, so the library's recursive parts (dumping, comparing) stay far
//    from the stack limit;
//  - a number too large for a double (say 1e400), which the library refuses as a parse error, is
//    replaced by the largest double of its sign; the reading rules saturate it anyway.
// Returns the text to parse: the input itself, or the rewritten copy in storage.
std::string_view prepare(std::string_view text, std::string& storage, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    bool rewritten = false;
    std::size_t copied = 0;  // text before this offset is already in storage
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                throw JsonError("JSON nested deeper than " + std::to_string(maxDepth) + " levels");
            }
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == '-' || isDigitChar(c)) {
            std::size_t end = i;
            while (end < text.size() && (isDigitChar(text[end]) || text[end] == '-' || text[end] == '+' ||
                                         text[end] == '.' || text[end] == 'e' || text[end] == 'E')) {
                ++end;
            }
            const std::string_view token = text.substr(i, end - i);
            if (isJsonNumber(token)) {
                const std::optional<double> value = parseNumericText(token);
                if (value && std::isinf(*value)) {
                    storage.append(text.substr(copied, i - copied));
                    storage.append(*value < 0 ? "-1.7976931348623157e308" : "1.7976931348623157e308");
                    copied = end;
                    rewritten = true;
                }
            }
            i = end - 1;
        }
    }
    if (!rewritten) return text;
    storage.append(text.substr(copied));
    return storage;
}

// Builds the document tree from the parser's events. The JSON library's own builder looks every object
// member up linearly to keep document order, which makes an object of n members cost n^2; this one keeps
// a hash index per open object instead. A repeated key keeps its first position and its last value.
class TreeBuilder {
public:
    explicit TreeBuilder(Json& root) : root_(root) {}

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool v) { return place(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return place(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return place(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string&) { return place(Json(v)); }
    bool string(std::string& v) { return place(Json(std::move(v))); }
    bool binary(Json::binary_t&) { return false; }  // JSON text has no binary values
    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(std::string& k) {
        key_ = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        throw JsonError(e.what());
    }

private:
    struct Open {
        Json* value;
        std::unordered_map<std::string, std::size_t> index;  // member name -> position (objects only)
    };

    Json* add(Json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Open& top = stack_.back();
        if (top.value->is_array()) {
            top.value->push_back(std::move(value));
            return &top.value->back();
        }
        auto& members = top.value->get_ref<Json::object_t&>();
        const auto [it, inserted] = top.index.try_emplace(key_, members.size());
        if (!inserted) {
            auto& slot = (members.begin() + static_cast<std::ptrdiff_t>(it->second))->second;
            slot = std::move(value);
            return &slot;
        }
        members.Container::emplace_back(key_, std::move(value));
        return &members.back().second;
    }
    bool place(Json value) {
        add(std::move(value));
        return true;
    }
    bool open(Json value) {
        // The pointer stays valid while the container is open: only its own children are added meanwhile.
        stack_.push_back(Open{add(std::move(value)), {}});
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Open> stack_;
    std::string key_;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<double> parseNumericText(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Validate the shape first: from_chars alone would also take "inf", "nan" and hex forms.
    // On the way, note the decimal magnitude so an out-of-range value can be told huge or tiny.
    std::size_t i = 0;
    std::size_t digits = 0;
    bool seenNonZero = false;
    long long magnitude = 0;  // position of the first significant digit relative to the point
    while (i < text.size() && isDigitChar(text[i])) {
        if (text[i] != '0') seenNonZero = true;
        if (seenNonZero) ++magnitude;
        ++i, ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigitChar(text[i])) {
            if (!seenNonZero) {
                if (text[i] != '0') seenNonZero = true;
                else --magnitude;
            }
            ++i, ++digits;
        }
    }
    if (digits == 0) return std::nullopt;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        std::size_t expDigits = 0;
        while (i < text.size() && isDigitChar(text[i])) {
            if (exponent < 1000000) exponent = exponent * 10 + (text[i] - '0');  // saturates, enough to decide
            ++i, ++expDigits;
        }
        if (expDigits == 0) return std::nullopt;
        if (expNegative) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    if (!seenNonZero) return negative ? -0.0 : 0.0;

    double value = 0.0;
#ifdef __EMSCRIPTEN__
    // The browser build's libc++ has no floating-point from_chars; the text is a plain decimal
    // number by now, which strtod reads the same way (its locale there is always "C").
    const std::string copy(text);
    char* stop = nullptr;
    errno = 0;
    value = std::strtod(copy.c_str(), &stop);
    if (errno == ERANGE && (value == 0.0 || std::isinf(value))) {
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (stop != copy.c_str() + copy.size()) {
        return std::nullopt;
    }
#else
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
#endif
    return negative ? -value : value;
}

std::int32_t saturateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);  // truncates toward zero
}

JsonNode JsonNode::parse(std::string_view text) {
    std::string storage;
    const std::string_view prepared = prepare(text, storage, kMaxDepth);
    auto doc = std::make_shared<Json>();
    try {
        TreeBuilder builder(*doc);
        if (!Json::sax_parse(prepared.begin(), prepared.end(), &builder)) throw JsonError("JSON text rejected");
    } catch (const Json::exception& e) {
        throw JsonError(e.what());
    }
    const void* root = doc.get();
    return JsonNode(std::shared_ptr<const void>(std::move(doc)), root);
}

JsonNode::Kind JsonNode::kind() const {
    if (node_ == nullptr) return Kind::Missing;
    switch (asJson(node_)->type()) {
        case Json::value_t::null: return Kind::Null;
        case Json::value_t::boolean: return Kind::Bool;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return Kind::Number;
        case Json::value_t::string: return Kind::String;
        case Json::value_t::array: return Kind::Array;
        case Json::value_t::object: return Kind::Object;
        default: return Kind::Null;  // binary and discarded values never come out of parse()
    }
}

bool JsonNode::isNull() const {
    const Kind k = kind();
    return k == Kind::Missing || k == Kind::Null;
}

JsonNode JsonNode::operator[](std::string_view key) const {
    if (kind() != Kind::Object) return JsonNode();
    const Json& j = *asJson(node_);
    const auto it = j.find(key);
    if (it == j.end()) return JsonNode();
    return JsonNode(doc_, &*it);
}

std::optional<std::string> JsonNode::asText() const {
    const Json* j = asJson(node_);
    switch (kind()) {
        case Kind::Missing:
        case Kind::Null: return std::nullopt;
        case Kind::String: return j->get_ref<const std::string&>();
        case Kind::Bool: return std::string(j->get<bool>() ? "true" : "false");
        default: return j->dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

std::int32_t JsonNode::asInt() const {
    const Json* j = asJson(node_);
    switch (kind()) {
        case Kind::Number:
            if (j->is_number_unsigned()) {
                const auto u = j->get<std::uint64_t>();
                return u > 2147483647u ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(u);
            }
            if (j->is_number_integer()) {
                const auto v = j->get<std::int64_t>();
                if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
                if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
                return static_cast<std::int32_t>(v);
            }
            return saturateToInt32(j->get<double>());
        case Kind::String: {
            const auto number = parseNumericText(j->get_ref<const std::string&>());
            return number ? saturateToInt32(*number) : 0;
        }
        default: return 0;
    }
}

double JsonNode::asDouble() const {
    const Json* j = asJson(node_);
    switch (kind()) {
        case Kind::Number: return j->get<double>();
        case Kind::String: return parseNumericText(j->get_ref<const std::string&>()).value_or(0.0);
        default: return 0.0;
    }
}

bool JsonNode::asBool() const { return kind() == Kind::Bool && asJson(node_)->get<bool>(); }

std::vector<JsonNode> JsonNode::children() const {
    std::vector<JsonNode> out;
    const Kind k = kind();
    if (k != Kind::Array && k != Kind::Object) return out;
    const Json& j = *asJson(node_);
    out.reserve(j.size());
    for (const Json& child : j) out.push_back(JsonNode(doc_, &child));  // object iteration gives values
    return out;
}

std::vector<std::pair<std::string, JsonNode>> JsonNode::members() const {
    std::vector<std::pair<std::string, JsonNode>> out;
    if (kind() != Kind::Object) return out;
    const Json& j = *asJson(node_);
    out.reserve(j.size());
    for (auto it = j.begin(); it != j.end(); ++it) out.emplace_back(it.key(), JsonNode(doc_, &it.value()));
    return out;
}

std::string JsonNode::dump(bool pretty) const {
    if (node_ == nullptr) return "null";
    return asJson(node_)->dump(pretty ? 4 : -1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace sp
