#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sp {

/// Builds one JSON value from a stream of calls and renders it as text.
/// Inside an object every value is preceded by key(). Misuse (a value without a key inside an
/// object, unbalanced ends) is a programming error and asserts.
class JsonWriter {
public:
    JsonWriter();
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);

    void value(std::int64_t number);
    void value(std::uint64_t number);
    void value(double number);
    /// number rounded to at most maxDecimals decimals and written without trailing zeros (5 for
    /// 5.000, 0.25 for 0.250, 0 for -0.000).
    void value(double number, int maxDecimals);
    void value(bool flag);
    void value(std::string_view text);
    void null();

    /// The finished value: compact, or indented by four spaces when pretty.
    std::string text(bool pretty = false) const;
    /// The finished value on one line with a space after every ',' and ':' between members and
    /// elements: {"a": 1, "b": [2, 3]}.
    std::string spacedLine() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sp
