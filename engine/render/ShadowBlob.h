#pragma once
#include "engine/core/Component.h"

namespace sp {

/// A soft round shadow on the floor under its object (characters, tables).
class ShadowBlob : public Component {
public:
    float radius = 0.5f;
    float opacity = 0.4f;
    /// Height of the floor the shadow lies on.
    float floorY = 0.0f;
};

}  // namespace sp
