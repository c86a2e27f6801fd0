/*
 * Maps an ad format to its key, its on-screen title and its settings, with a fallback after each
 * switch for values outside the enum.
 */
#include "engine/ads_sdk/AdTypes.h"

namespace sp {

const char* adFormatKey(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::AppOpen: return "app_open";
    }
    return "?";
}

const char* adFormatTitle(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "Banner";
        case AdFormat::Interstitial: return "Interstitial";
        case AdFormat::Rewarded: return "Rewarded";
        case AdFormat::AppOpen: return "App open";
    }
    return "?";
}

AdFormatBehaviour& AdNetworkBehaviour::of(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return banner;
        case AdFormat::Interstitial: return interstitial;
        case AdFormat::Rewarded: return rewarded;
        case AdFormat::AppOpen: return appOpen;
    }
    // A reference must refer to something, so an unknown format shares the banner's settings.
    return banner;
}

const AdFormatBehaviour& AdNetworkBehaviour::of(AdFormat format) const {
    // Dropping const only reuses the switch above: that overload writes nothing, and the result is
    // const again.
    return const_cast<AdNetworkBehaviour*>(this)->of(format);
}

}  // namespace sp
