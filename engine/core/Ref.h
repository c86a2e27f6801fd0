#pragma once
#include <cstdint>
#include <type_traits>
#include <vector>

namespace sp {

class SceneObject;
class Component;

/// Untyped part of a weak handle: a slot of the world's object or component table and the
/// generation the slot had when the handle was made. A handle whose slot was freed (or reused)
/// answers "gone".
struct RefBase {
    enum class Kind : uint8_t { Object, Component };
    uint32_t slot = 0;
    uint32_t gen = 0;
    Kind kind = Kind::Object;

    bool isNull() const { return slot == 0; }
    void reset() { slot = 0; gen = 0; }
    void* resolveRaw() const;  // defined by World
    friend bool operator==(const RefBase& a, const RefBase& b) { return a.slot == b.slot && a.gen == b.gen && a.kind == b.kind; }
};

/// A weak handle to a scene object or a component. Never hold a raw pointer across frames:
/// hold a Ref and ask it each time.
template <class T>
class Ref : public RefBase {
public:
    Ref() { kind = kindOf(); }
    Ref(std::nullptr_t) : Ref() {}
    Ref(T* target);  // defined below, needs SceneObject/Component
    Ref(T& target) : Ref(&target) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) { slot = other.slot; gen = other.gen; kind = other.kind; }

    /// The target, or nullptr when it no longer exists.
    T* get() const { return static_cast<T*>(resolveRaw()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool alive() const { return get() != nullptr; }

    /// A handle to a component of a derived type, or a null one when the target is of another type.
    template <class U>
    Ref<U> as() const {
        T* t = get();
        return Ref<U>(t ? dynamic_cast<U*>(t) : nullptr);
    }

private:
    static constexpr Kind kindOf() { return std::is_same_v<SceneObject, std::remove_cv_t<T>> ? Kind::Object : Kind::Component; }
};

/// Visits every handle field of a component, so a template copy can remap handles into the copy.
class RefVisitor {
public:
    virtual ~RefVisitor() = default;
    virtual void visit(RefBase& ref) = 0;

    template <class T>
    void operator()(Ref<T>& r) { visit(r); }
    template <class T>
    void operator()(std::vector<Ref<T>>& list) { for (auto& r : list) visit(r); }
};

}  // namespace sp
