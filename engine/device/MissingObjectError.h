#pragma once
#include <stdexcept>
#include <string>

namespace sp {

/// Use of an absent handle: a class handle that was never created or a null Java object.
class MissingObjectError : public std::runtime_error {
public:
    explicit MissingObjectError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace sp
