#pragma once
#include <map>
#include <vector>

#include "audio_diag/SFX.h"
#include "audio_diag/SFXClip.h"
#include "engine/audio/AudioChannel.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Ref.h"

namespace ORVETH::OV {

/// The package's long-lived audio manager: background music on one channel, stings and short
/// effects on a second one, with an effect table from kind to clip and a random pitch for some
/// kinds. One live manager at a time (`instance`); it survives scene reloads.
///
/// The pitch of the effects channel is set only for kinds in RandomizePitchFor and never put back,
/// so every later one-shot on that channel plays at the last drawn pitch.
class OVAudioManager : public sp::Component {
public:
    // Scene data.
    std::vector<sp::ClipRef> bgMusic;  ///< tracks for random play
    sp::ClipRef bgMenu;
    sp::ClipRef winClip;
    sp::ClipRef loseClip;
    std::vector<SFXClip> sfxClip;  ///< the effect table as configured
    std::vector<SFX> RandomizePitchFor;
    sp::Ref<sp::AudioChannel> aSourceMusic;
    sp::Ref<sp::AudioChannel> aSourceSFX;

    /// The one live manager, or null. Cleared when that manager is destroyed.
    static OVAudioManager* instance;

    /// Built from sfxClip before the manager's first frame, and never again.
    std::map<SFX, sp::ClipRef> sfxClipCached;

    /// Stops the music if it plays, then plays clip on the music channel from its start.
    void PlayBG(const sp::ClipRef& clip);
    void PlayBGMenu();
    /// One of bgMusic, drawn uniformly; nothing when the list is empty.
    void PlayRandomBG();
    /// Stops the music if it plays and plays the win sting as a one-shot on the effects channel.
    void PlayWin();
    void PlayLose();
    void PlayOneShotAudio(const sp::ClipRef& clip);
    /// The kind's clip as a one-shot on the effects channel; nothing for a kind without a table
    /// entry (or before the table is built).
    void PlaySFX(SFX kind);

    static const sp::MethodTable<OVAudioManager>& methods() {
        static const sp::MethodTable<OVAudioManager> table{
            {"PlayBGMenu", &OVAudioManager::PlayBGMenu},
            {"PlayRandomBG", &OVAudioManager::PlayRandomBG},
            {"PlayWin", &OVAudioManager::PlayWin},
            {"PlayLose", &OVAudioManager::PlayLose},
        };
        return table;
    }

    void visitRefs(sp::RefVisitor& v) override {
        v(aSourceMusic);
        v(aSourceSFX);
    }

protected:
    void onCreated() override;
    void onStart() override;
    void onDestroyed() override;

private:
    void stopMusicIfPlaying();
    void playSting(const sp::ClipRef& clip);
};

}  // namespace ORVETH::OV
