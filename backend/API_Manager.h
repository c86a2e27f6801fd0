#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backend/GlobalGameData.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Random.h"
#include "engine/device/JavaClass.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/RetryBackoff.h"

namespace ORVETH::OV {

/// Client of the maker's web services: a device service (public IP lookup, advertising-id upload)
/// and a game-data server (the title's game-data document). A scene component and a singleton:
/// the first one becomes `instance`, survives scene reloads and sends the three start-up requests
/// at once; a later copy destroys its object at once and sends nothing.
///
/// A processed document raises OnGameDataProcessed, which the session connects to the ad layer's
/// start (OV_GlobalRef::Init); this client knows nothing of ads. A failed download is retried
/// 3 s of game time after each failure, without limit, and never sooner than the wall-clock
/// back-off allows (sp::RetryBackoff: at least 3 s after the last attempt, doubling with jitter up
/// to 60 s while the failures go on, reset by a success): a failing server is not hammered, however
/// fast game time runs. Requests go through the world's sp::RestClient; their callbacks run on the
/// main thread between frames.
///
/// The static, process-wide device properties (IP, advertising id, user agent, build-version
/// fields, version name, random number text) come through sp::JavaBridge::global(); texts that
/// Java may leave null are optional. Main thread only.
class API_Manager : public sp::Component {
public:
    // ----- Requests -----

    /// The one live client, or null.
    static API_Manager* instance;
    /// This title's id on the game-data server.
    static std::string GAME_ID;
    /// Base URLs of the two services ("https://HOST[:PORT]"), settings; "" = none set, and the
    /// requests then fail like an unreachable server.
    static std::string DEVICE_SERVICE;
    static std::string GAME_DATA_SERVER;
    /// Seconds of game time from a failed download to the next attempt (the wall-clock back-off may
    /// make it later).
    static constexpr float kRetrySeconds = 3.f;
    /// The wall clock of the retry back-off, in seconds (monotonic). Replaceable for tests; the
    /// default is sp::RetryBackoff::steadySeconds.
    static std::function<double()> wallClock;
    /// The game-data download's back-off (failures in a row, the delay drawn last).
    const sp::RetryBackoff& gameDataBackoff() const { return gameDataBackoff_; }

    /// The current game-data document (absent until the first download); replaced whole by each
    /// successful one.
    static const std::shared_ptr<GlobalGameData>& GameData() { return gameData; }
    static void GameData(std::shared_ptr<GlobalGameData> value) { gameData = std::move(value); }

    /// Raised each time a downloaded document has been parsed and stored (after the "ggd parsed"
    /// and "USER_AGENT" lines). Empty: nothing follows. Set by the session; main thread only.
    static std::function<void()> OnGameDataProcessed;

    /// Read by the ad layer through OV_GlobalRef; no other use here.
    bool EditorRewardAdSucceeds = true;

    /// The start-up sequence: the build-version handle, then the IP lookup, the game-data
    /// download and the advertising-id upload, all sent at once.
    void InitialLoad();
    /// The IP lookup, then the game-data download, again.
    void LoadAPIData();
    void LoadAndSaveIP();
    /// Sends the game-data download; also the target of the retry.
    void LoadGlobalGameData();
    /// Reads the advertising id, stores it as ADVERTISING_ID and sends the upload.
    void LoadAndSaveAdvertisingID();
    void UploadAdvID();

    /// Back to the launch state: no document, no IP, advertising id, user agent or build-version
    /// handle. For a fresh game in the same process (tests).
    static void ResetForNewRun();

    /// The IP parse of a service answer: the text between the first and the second ":" (or the end),
    /// less its first character and its last dropAtEnd characters. Throws std::out_of_range when the
    /// body has no ":" or that text is shorter than dropAtEnd + 1 characters.
    static std::string ParseIpBody(const std::string& body, std::size_t dropAtEnd);

    static const sp::MethodTable<API_Manager>& methods() {
        static const sp::MethodTable<API_Manager> table{{"LoadGlobalGameData", &API_Manager::LoadGlobalGameData}};
        return table;
    }

    // ----- Device properties -----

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

protected:
    void onCreated() override;
    void onDestroyed() override;
    /// Sends a retry that was due by game time once the wall-clock back-off allows it.
    void onUpdate() override;

private:
    static std::shared_ptr<GlobalGameData> gameData;
    sp::RetryBackoff gameDataBackoff_{[] { return wallClock(); }};
    /// A game-data download is due and waits for the back-off.
    bool gameDataWaiting_ = false;
    /// Sends through the world's REST client; false (with an error line) when there is none.
    bool send(sp::HttpRequest request, std::function<void(const std::string&)> onSuccess,
              std::function<void(const sp::HttpError&)> onFailure);
    void ProcessGlobalGameData(const std::string& body);
};

}  // namespace ORVETH::OV
