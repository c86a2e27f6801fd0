#pragma once
#include <cstdint>

namespace ORVETH::OV {

/// Sound-effect kinds of the audio manager's effect table.
enum class SFX : std::int32_t {
    Bullet = 0,
    Explosion = 1,
    Kick = 2,
    Upgrade = 3,
    Blast = 4,
};

}  // namespace ORVETH::OV
