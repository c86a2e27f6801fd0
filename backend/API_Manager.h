#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Random.h"
#include "engine/device/JavaClass.h"

namespace ORVETH::OV {

/// Client of the maker's web services.
///
/// This part holds only the static, process-wide device properties: the public IP, the advertising
/// id, the user agent, the Android build-version fields, the app's version name and a random number
/// text. They use no instance state, so the request part of the class (a scene component, added
/// beside these statics) can be built on top without touching them. Main thread only.
///
/// Android facts come through sp::JavaBridge::global(). Texts that Java may leave null are optional.
class API_Manager {
public:
    /// Name of the build-version class whose handle versionInfo holds.
    static constexpr const char* kBuildVersionClass = "android.os.Build$VERSION";

    // ----- Static state -----

    static std::optional<std::string> user_ip;
    static std::optional<std::string> advertising_id;
    /// The user agent, built on first read of USER_AGENT().
    static std::optional<std::string> user_agent;
    /// Handle of "android.os.Build$VERSION"; absent until the start-up sequence creates it.
    static sp::JavaClass versionInfo;
    /// Generators of GetRandomCB(), created on its first call.
    static std::optional<sp::Random> rand1;
    static std::optional<sp::Random> rand2;
    /// Last clock reading taken by GetRandomCB().
    static std::int32_t ms;

    /// Milliseconds from 1970-01-01 00:00:00 to the local wall-clock date and time, both read without
    /// time-zone conversion. Replaceable for tests; the default reads the system's local time.
    static std::function<double()> localClock;

    // ----- Properties -----

    static const std::optional<std::string>& USER_IP() { return user_ip; }
    static void USER_IP(std::optional<std::string> value) { user_ip = std::move(value); }
    static const std::optional<std::string>& ADVERTISING_ID() { return advertising_id; }
    static void ADVERTISING_ID(std::optional<std::string> value) { advertising_id = std::move(value); }

    /// The cached user agent; built (and logged) first when the cache is absent or empty. A failure while
    /// building (Java side, or versionInfo absent) reaches the caller and leaves the cache as it was.
    static std::string USER_AGENT();

    // Build-version fields, read afresh through versionInfo on every call. An absent versionInfo raises
    // sp::MissingObjectError; a Java-side failure raises sp::JavaException.
    static std::optional<std::string> BASE_OS();
    static std::optional<std::string> CODENAME();
    static std::optional<std::string> INCREMENTAL();
    static std::int32_t PREVIEW_SDK_INT();
    static std::optional<std::string> RELEASE();
    static std::optional<std::string> SDK();
    static std::int32_t SDK_INT();
    static std::optional<std::string> SECURITY_PATCH();

    /// The advertising id from Google Play services (blocks until the platform answers). Never fails:
    /// on any failure it logs "error fetching adv id: " and the message as an error and returns "".
    static std::string AndroidAdvertiserId();

    // ----- Operations -----

    /// The installed app's version name. Java-side failures reach the caller.
    static std::optional<std::string> GetVersionName();

    /// A random decimal number text in the full signed 32-bit range: the saturated clock reading plus
    /// one draw of rand1 and one of rand2, added with 32-bit wrap-around.
    static std::string GetRandomCB();
};

}  // namespace ORVETH::OV
