#pragma once
#include <stdexcept>
#include <string>

namespace sp {

/// Raised when a text cannot be read as JSON (malformed, truncated or nested too deeply).
class JsonError : public std::runtime_error {
public:
    explicit JsonError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace sp
