#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace sp {

class Component;

/// Methods of a component class that can be called by name (delayed calls). A class lists them once:
///
///     static const MethodTable<Door>& methods() {
///         static const MethodTable<Door> table{{"Close", &Door::Close}};
///         return table;
///     }
template <class T>
using MethodTable = std::vector<std::pair<std::string_view, void (T::*)()>>;

/// What the world knows about one component class: how to copy it and how to call its methods by name.
struct ComponentType {
    std::type_index type;
    std::string name;
    int id;  ///< Dense index, 0 .. number of component classes - 1.
    std::unique_ptr<Component> (*clone)(const Component&);
    int (*findMethod)(std::string_view name);  ///< -1 when the class has no such method.
    void (*callMethod)(Component&, int index);
    std::vector<std::string> (*methodNames)();
    /// When components made in the same batch start, lower orders start first (default 0; ties keep
    /// the order the components were made in). A class sets it with `static constexpr int startOrder`.
    int startOrder = 0;

    static int registerType(ComponentType* t);  // gives the dense id
    static const std::vector<ComponentType*>& all();
};

template <class T>
std::string componentTypeName() {
    std::string n = typeid(T).name();
    return n;
}

template <class T>
const ComponentType& componentTypeOf() {
    static ComponentType* info = [] {
        auto* t = new ComponentType{
            std::type_index(typeid(T)),
            componentTypeName<T>(),
            0,
            [](const Component& c) -> std::unique_ptr<Component> {
                if constexpr (std::is_copy_constructible_v<T>) {
                    return std::make_unique<T>(static_cast<const T&>(c));
                } else {
                    return nullptr;
                }
            },
            [](std::string_view name) -> int {
                if constexpr (requires { T::methods(); }) {
                    const auto& table = T::methods();
                    for (size_t i = 0; i < table.size(); ++i)
                        if (table[i].first == name) return static_cast<int>(i);
                }
                (void)name;
                return -1;
            },
            [](Component& c, int index) {
                if constexpr (requires { T::methods(); }) {
                    const auto& table = T::methods();
                    (static_cast<T&>(c).*(table[static_cast<size_t>(index)].second))();
                }
                (void)c;
                (void)index;
            },
            []() {
                std::vector<std::string> out;
                if constexpr (requires { T::methods(); }) {
                    for (auto& m : T::methods()) out.emplace_back(m.first);
                }
                return out;
            }};
        if constexpr (requires { T::startOrder; }) t->startOrder = T::startOrder;
        t->id = ComponentType::registerType(t);
        return t;
    }();
    return *info;
}

}  // namespace sp
