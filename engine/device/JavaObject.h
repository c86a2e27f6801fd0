#pragma once
#include <string>
#include <utility>

namespace sp {

/// Handle of a Java object known to the bridge. A default-constructed handle is Java null; using it
/// raises MissingObjectError.
class JavaObject {
public:
    JavaObject() = default;
    explicit JavaObject(std::string id) : id_(std::move(id)) {}

    bool isNull() const { return id_.empty(); }
    const std::string& id() const { return id_; }
    bool operator==(const JavaObject&) const = default;

private:
    std::string id_;
};

}  // namespace sp
