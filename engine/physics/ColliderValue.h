#pragma once
#include <cstring>

namespace sp {

class Collider;

/// A collider setting (its size, centre, trigger flag, filter) that tells its collider when it
/// is written, so the physics system looks at that collider again at its next step and leaves
/// the others alone. It reads as the value itself (`box.size`, `c.isTrigger`); it is written
/// whole (`box.size = {1, 2, 1}`), and writing the value it already holds changes nothing. Use
/// get() where a function template wants the plain type (`box.size.get().x`, glm's operators).
template <class T>
class ColliderValue {
  public:
    ColliderValue(Collider* owner, const T& value) : owner_(owner), value_(value) {}
    /// Each collider makes its own (copies of colliders pass their own owner).
    ColliderValue(const ColliderValue&) = delete;
    ColliderValue& operator=(const ColliderValue& other) { return *this = other.value_; }
    ColliderValue& operator=(const T& value);  // defined in Collider.h

    operator const T&() const { return value_; }
    const T& get() const { return value_; }

  private:
    Collider* owner_;
    T value_;
};

}  // namespace sp
