#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/ads_sdk/AdTypes.h"

namespace sp {

/// The "ads" section of the settings file: the four ad-unit ids, the behaviour of the simulated
/// ads network, and whether the ad layer starts without the backend client.
///
///     "ads": {
///       "start_without_backend": false, "bot_reward_press_seconds": 90,
///       "unit_ids": {"banner": "...", "interstitial": "...", "rewarded": "...", "app_open": "..."},
///       "init_seconds": 0.25, "currency_code": "USD", "paid_value_micros": 1500,
///       "banner" | "interstitial" | "rewarded" | "app_open": {
///         "fill": true, "latency_seconds": 0.5, "show_fails": false, "open_seconds": 15,
///         "closable_after_seconds": 5, "watched_to_end": true, "reward_amount": 10,
///         "load_script": ["fill", "error", "neither"], "show_script": ["opens", "fails"]}
///     }
struct AdsSettings {
    bool startWithoutBackend = false;
    /// The player bot presses the reward-cash button this often (seconds of game time; 0: never).
    double botRewardPressSeconds = 90.0;
    std::string bannerUnit, interstitialUnit, rewardedUnit, appOpenUnit;
    AdNetworkBehaviour network;

    /// The built-in ad units and network behaviour.
    AdsSettings();

    /// Reads the section into out. Every key is optional; an unknown key, a value of the wrong
    /// type or out of range gives an error naming it, and out is left as it was.
    static std::optional<std::string> parse(const nlohmann::json& section, AdsSettings& out);
};

}  // namespace sp
