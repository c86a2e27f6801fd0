#pragma once
#include <stdexcept>
#include <string>

namespace sp {

/// A failure on the Java side of the bridge: an exception raised by a Java method, a class or
/// member that does not exist, or a value of the wrong Java type. The message reads like the Java one,
/// e.g. "java.lang.ClassNotFoundException: com.example.Missing".
class JavaException : public std::runtime_error {
public:
    explicit JavaException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace sp
