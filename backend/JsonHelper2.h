#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/JsonSerializer.h"

/// Moves arrays of plain records through the record serialiser inside a wrapper object whose single
/// member is "Items". T is a record with a visitFields list (see engine/json/JsonSerializer.h) or
/// another type the serialiser supports.
class JsonHelper2 {
public:
    /// The "Items" array of a wrapper text; empty when the member is missing or not an array.
    /// Throws sp::JsonError when the text is not JSON.
    template <class T>
    static std::vector<T> FromJson(std::string_view json) {
        return sp::fromJson<Wrapper<T>>(json).Items;
    }

    /// The compact text of a wrapper holding array.
    template <class T>
    static std::string ToJson(const std::vector<T>& array) {
        return ToJson(array, false);
    }

    /// The text of a wrapper holding array, indented when prettyPrint.
    template <class T>
    static std::string ToJson(const std::vector<T>& array, bool prettyPrint) {
        Wrapper<T> wrapper;
        wrapper.Items = array;
        return sp::toJson(wrapper, prettyPrint);
    }

private:
    template <class T>
    struct Wrapper {
        std::vector<T> Items;
        template <class Self, class Visit>
        static void visitFields(Self& self, Visit&& visit) {
            visit("Items", self.Items);
        }
    };
};
