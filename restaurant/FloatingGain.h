#pragma once
#include "engine/core/Component.h"

namespace sp {

/// A short-lived world label ("+$2" over a collected bill): it rises, fades out and removes its
/// object when done. Labels that come up close together in a quick run merge: the first one shows
/// the sum ("+$8") and pops, and the later ones stay hidden until they go.
class FloatingGain : public Component {
public:
    float riseSpeed = 1.6f;     ///< metres per second
    float lifetime = 0.8f;      ///< seconds
    float mergeWithin = 2.5f;   ///< metres (on the floor) from a younger label to join it
    float mergeAge = 0.45f;     ///< seconds: how young that label must be

    /// The amount shown ("+$N": N), the sum once others joined.
    int amount() const { return amount_; }
    bool merged() const { return merged_; }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    void absorb(int amount);
    float age_ = 0.f;
    int amount_ = 0;
    bool merged_ = false;  ///< joined another label: hidden
    float baseHeight_ = 0.f;
    float pop_ = 0.f;
};

}  // namespace sp
