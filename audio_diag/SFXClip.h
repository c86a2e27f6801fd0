#pragma once
#include "audio_diag/SFX.h"
#include "engine/audio/AudioClip.h"

namespace ORVETH::OV {

/// One entry of the configured effect table: a kind and the clip it plays.
struct SFXClip {
    SFX type = SFX::Bullet;
    sp::ClipRef clip;
};

}  // namespace ORVETH::OV
