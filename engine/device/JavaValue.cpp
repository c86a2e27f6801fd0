/*
 * Converts between C++ types and the one variant that holds a bridge value, raising a Java-style
 * ClassCastException when the held type is not the one asked for.
 */
#include "engine/device/JavaValue.h"

#include "engine/device/JavaException.h"

namespace sp {

JavaValue::JavaValue(JavaObject object) {
    // A null handle leaves the variant at monostate, so null has a single form: isNull() holds and
    // the value equals a default JavaValue.
    if (!object.isNull()) value_ = std::move(object);
}

std::optional<std::string> JavaValue::text() const {
    if (isNull()) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&value_)) return *s;
    throw JavaException("java.lang.ClassCastException: value is not a java.lang.String");
}

std::int32_t JavaValue::toInt() const {
    if (const auto* n = std::get_if<std::int32_t>(&value_)) return *n;
    throw JavaException("java.lang.ClassCastException: value is not an int");
}

JavaObject JavaValue::object() const {
    if (isNull()) return JavaObject();
    if (const auto* o = std::get_if<JavaObject>(&value_)) return *o;
    throw JavaException("java.lang.ClassCastException: value is not an object");
}

}  // namespace sp
