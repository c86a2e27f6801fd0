#pragma once

namespace sp {

/// How a tween's progress maps onto its value. OutQuad (fast start, gentle stop) is the default.
enum class Ease { Linear, OutQuad };

/// The eased value of a progress t in [0, 1] (values outside are clamped).
float evaluateEase(Ease ease, float t);

}  // namespace sp
