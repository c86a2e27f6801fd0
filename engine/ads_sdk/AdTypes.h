#pragma once
#include <cstdint>
#include <deque>
#include <string>

namespace sp {

/// The four ad formats of the simulated ads network.
enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen };

/// "banner", "interstitial", "rewarded", "app_open".
const char* adFormatKey(AdFormat format);
/// Readable name for the screen: "Banner", "Interstitial", "Rewarded", "App open".
const char* adFormatTitle(AdFormat format);

/// Why a load or a show did not happen.
struct AdFault {
    int code = 0;
    std::string message;
};

/// What the network says an impression earned: a currency code and a value in millionths.
struct AdEarning {
    std::string currencyCode;
    int64_t valueMicros = 0;
};

/// A request for one load. The game's requests carry no keywords, targeting or extras.
struct AdRequestSpec {
    std::string keywords;
};

enum class BannerAnchor { Top, Bottom };
enum class ScreenOrientation { Portrait, Landscape };

/// A banner's size in screen pixels.
struct BannerSize {
    int width = 0;
    int height = 0;
};

/// How one load ends: an ad, a load error, or neither.
enum class LoadOutcome { Fill, Error, Neither };
/// How one show ends: the ad opens, or it fails to show.
enum class ShowOutcome { Opens, Fails };

/// Behaviour of one format on the simulated network. Times are seconds of the unscaled clock.
struct AdFormatBehaviour {
    bool fill = true;              ///< false: every load fails with a no-fill error
    double latencySeconds = 0.5;   ///< from the load call to its completion
    bool showFails = false;        ///< every show fails
    double openSeconds = 15.0;     ///< how long a full-screen ad runs before it ends by itself
    double closableAfterSeconds = 5.0;  ///< the close control works from then on
    bool watchedToEnd = true;      ///< rewarded: the viewer stays to the end (else leaves when it can)
    double rewardAmount = 10.0;
    /// Scripted outcomes, taken one per load / show before the settings above apply.
    std::deque<LoadOutcome> loadScript;
    std::deque<ShowOutcome> showScript;
};

/// Behaviour of the whole simulated network.
struct AdNetworkBehaviour {
    double initSeconds = 0.25;  ///< from the initialise call to its completion
    AdFormatBehaviour banner;
    AdFormatBehaviour interstitial;
    AdFormatBehaviour rewarded;
    AdFormatBehaviour appOpen;
    std::string currencyCode = "USD";
    int64_t paidValueMicros = 1500;

    AdFormatBehaviour& of(AdFormat format);
    const AdFormatBehaviour& of(AdFormat format) const;
};

}  // namespace sp
