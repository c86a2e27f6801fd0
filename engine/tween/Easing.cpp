/*
 * Clamps progress to 0..1 and bends it along the chosen curve; OutQuad turns 0.5 into 0.75.
 */
#include "engine/tween/Easing.h"

#include <algorithm>

namespace sp {

float evaluateEase(Ease ease, float t) {
    t = std::clamp(t, 0.f, 1.f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return 1.f - (1.f - t) * (1.f - t);
    }
    return t;
}

}  // namespace sp
