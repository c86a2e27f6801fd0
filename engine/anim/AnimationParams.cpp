/*
 * Keeps named booleans in a list searched from the front, each with the world time of its last
 * change; setBool adds a name on first use.
 */
#include "engine/anim/AnimationParams.h"

#include "engine/core/World.h"

namespace sp {

void AnimationParams::setBool(std::string_view name, bool value) {
    for (auto& p : params_) {
        if (p.name == name) {
            if (p.value != value) {
                p.value = value;
                // Setting an equal value again leaves the time alone.
                p.changedAt = world().time().time;
            }
            return;
        }
    }
    params_.push_back({std::string(name), value, world().time().time});
}

bool AnimationParams::getBool(std::string_view name) const {
    for (auto& p : params_)
        if (p.name == name) return p.value;
    return false;
}

double AnimationParams::changedAt(std::string_view name) const {
    for (auto& p : params_)
        if (p.name == name) return p.changedAt;
    // Tells a name never set from one that is false.
    return -1.0;
}

}  // namespace sp
