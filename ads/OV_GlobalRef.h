#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace ORVETH::OV {

class Game;

/// Ad state shared across the ad package, and the pacing rule for interstitials. Static only;
/// main thread only.
///
/// The interval and its countdown live in memory: every launch starts from 0 and -1.
class OV_GlobalRef {
public:
    OV_GlobalRef() = delete;

    /// Set when the network reports the reward of the rewarded ad that is showing; cleared at the
    /// start of every rewarded show.
    static bool ADMOB_REWARDED;
    /// Interstitial requests to skip between two that go ahead; 0 or less: no pacing.
    static int32_t AD_INTERVAL;
    /// Requests still to skip in the current cycle.
    static int32_t current_interval_index;

    /// Sets AD_INTERVAL from a remote-configuration text (a number "N" or a range "a-b") and restarts
    /// the countdown. An absent or empty text leaves pacing off and the countdown as it was.
    /// Returns false when the text does not parse: AD_INTERVAL is then 0, the countdown keeps its
    /// value, and only the first log line has been written. The caller decides what follows.
    /// A range whose first number is the greater one draws uniformly between the two numbers.
    [[nodiscard]] static bool InitAdInterval(const std::optional<std::string>& ad_interval);

    /// The pacing test. Every read counts one interstitial request.
    static bool AD_INTERVAL_COMPLETE();

    /// Creates the ad network manager through the ad facade's single instance. Called once the
    /// game-data document has been processed; calling it again changes nothing.
    static void Init();

    /// Persisted under "firstmergecomplete" (1 = true). Needs the world's preference store.
    static bool FirstMergeComplete();
    static void FirstMergeComplete(bool value);
    /// Hides the active object "FirstMergeGuideMessage" the first time, then records the merge.
    static void OnMergeComplete();

    // Accessors onto the backend client (nothing in the game reads them).

    /// The first game record of the game-data document the backend client holds. Throws
    /// std::out_of_range when no document has arrived or its game list is empty.
    static const Game& GDD_GAME();
    /// ad_timer of GDD_GAME (throws as GDD_GAME does).
    static int32_t AD_TIMER();
    /// The backend client's EditorRewardAdSucceeds; true (its default) while there is no client.
    static bool EditorRewardAdSucceeds();

    /// Back to the launch state (0, -1, not rewarded). For tests and a fresh session in one process.
    static void ResetForNewRun();
};

}  // namespace ORVETH::OV
