#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "engine/device/JavaObject.h"

namespace sp {

/// A value crossing the Java bridge: null, a String, an int or an object. The conversions follow
/// Java's: a String or object result may be null; a value of another type raises JavaException.
class JavaValue {
public:
    JavaValue() = default;  // null
    JavaValue(std::string text) : value_(std::move(text)) {}
    JavaValue(const char* text) : value_(std::string(text)) {}
    JavaValue(std::int32_t number) : value_(number) {}
    JavaValue(JavaObject object);

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }

    /// A String's text; no value for null.
    std::optional<std::string> text() const;
    /// An int's value. Raises JavaException for null and for every other type.
    std::int32_t toInt() const;
    /// An object (null gives a null handle).
    JavaObject object() const;

    bool operator==(const JavaValue&) const = default;

private:
    std::variant<std::monostate, std::string, std::int32_t, JavaObject> value_;
};

}  // namespace sp
