#pragma once
#include <cstdint>

namespace sp {

/// A small value naming one tween: a slot of the tween system and the generation the slot had.
/// A handle of a tween that ended, was killed or whose slot was reused answers "gone".
struct TweenHandle {
    uint32_t slot = 0;
    uint32_t gen = 0;
    bool isNull() const { return gen == 0; }
    friend bool operator==(const TweenHandle&, const TweenHandle&) = default;
};

}  // namespace sp
