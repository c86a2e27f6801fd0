#pragma once
#include <string>
#include <utility>

namespace sp {

/// Handle of a Java class obtained from the bridge. A default-constructed handle is absent; using it
/// raises MissingObjectError.
class JavaClass {
public:
    JavaClass() = default;
    explicit JavaClass(std::string name) : name_(std::move(name)) {}

    bool exists() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    bool operator==(const JavaClass&) const = default;

private:
    std::string name_;
};

}  // namespace sp
