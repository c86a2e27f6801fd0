#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace sp {

/// Named bool parameters of a character's animation ("Run", "isWalking", ...). Game code sets
/// them; the renderer reads them to animate the character's shape.
class AnimationParams : public Component {
public:
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;  ///< false for a parameter never set
    /// Game time at which a parameter last changed value (for animation blends); -1 if never.
    double changedAt(std::string_view name) const;

private:
    struct Param {
        std::string name;
        bool value;
        double changedAt;
    };
    std::vector<Param> params_;
};

}  // namespace sp
