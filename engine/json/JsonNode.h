#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sp {

/// A read-only view of one node of a parsed JSON document, with the game's reading rules:
///  - indexing a key that an object lacks, or indexing a non-object, gives a missing node;
///    a missing node and a JSON null both count as null;
///  - text: null gives no value, a string its contents, any other node its text value
///    (numbers in plain decimal, booleans "true"/"false", objects and arrays as compact JSON);
///  - integer: null gives 0, a number (or a string holding a number) is truncated toward zero and
///    saturated at the 32-bit signed limits, anything else gives 0;
///  - children: an array's elements in order, an object's member values in document order,
///    nothing for every other node.
/// A node keeps its whole document alive, so nodes may outlive the root they came from.
class JsonNode {
public:
    enum class Kind { Missing, Null, Bool, Number, String, Array, Object };

    /// Deepest nesting of arrays and objects that parse() accepts.
    static constexpr int kMaxDepth = 256;

    /// A missing node.
    JsonNode() = default;

    /// Parses a complete JSON text. Throws JsonError when the text is not JSON.
    static JsonNode parse(std::string_view text);

    Kind kind() const;
    bool isMissing() const { return node_ == nullptr; }
    /// True for a missing node and for JSON null.
    bool isNull() const;

    /// Member of an object; a missing node otherwise.
    JsonNode operator[](std::string_view key) const;

    std::optional<std::string> asText() const;
    std::int32_t asInt() const;
    /// A number's value (or a numeric string's), 0 for everything else.
    double asDouble() const;
    /// A boolean's value, false for everything else.
    bool asBool() const;

    std::vector<JsonNode> children() const;
    /// An object's members as (name, value) in document order; empty for every other node.
    std::vector<std::pair<std::string, JsonNode>> members() const;

    /// The node as JSON text ("null" for a missing node).
    std::string dump(bool pretty = false) const;

private:
    JsonNode(std::shared_ptr<const void> doc, const void* node) : doc_(std::move(doc)), node_(node) {}

    std::shared_ptr<const void> doc_;  // keeps the parsed tree alive
    const void* node_ = nullptr;       // the tree's node; nullptr when missing
};

/// Parses numeric text ("45", "-1.9", " 1e3 ") as a number: optional surrounding ASCII white space,
/// an optional sign, digits with an optional fraction, an optional exponent. Nothing else is a number.
std::optional<double> parseNumericText(std::string_view text);

/// Truncates toward zero and saturates at the 32-bit signed limits; NaN gives 0.
std::int32_t saturateToInt32(double value);

}  // namespace sp
