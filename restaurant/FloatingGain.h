#pragma once
#include "engine/core/Component.h"

namespace sp {

/// A short-lived world label ("+$2" over a collected bill): it rises, fades out and removes its
/// object when done.
class FloatingGain : public Component {
public:
    float riseSpeed = 1.6f;  ///< metres per second
    float lifetime = 0.8f;   ///< seconds

protected:
    void onUpdate() override;

private:
    float age_ = 0.f;
};

}  // namespace sp
