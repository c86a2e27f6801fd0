/*
 * Fetches the player's public IP and the game-data document, uploads the advertising id, and reads
 * device properties through the Java bridge. Creating the component claims the singleton and runs
 * the start-up sequence, whose requests pass through send() and finish later in callbacks. Their
 * results land in static fields and so do not depend on the component staying alive. The game-data
 * download also has a back-off, consulted alike by direct calls, the delayed retry and onUpdate().
 * The version handle must be found before the user agent can be built, which processing a document
 * does.
 */
#include "backend/API_Manager.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>
#include <limits>

#include <stdexcept>

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/device/JavaBridge.h"
#include "engine/device/JavaException.h"
#include "engine/json/JsonNode.h"
#include "engine/net/RestClient.h"
#include "engine/net/UrlEscape.h"

namespace ORVETH::OV {
namespace {

constexpr const char* kAdvertisingIdClient = "com.google.android.gms.ads.identifier.AdvertisingIdClient";

// With a zone two hours ahead of UTC, the instant 0.25 s after the epoch reads 02:00:00 locally;
// timegm() turns that into 7200 s, and the result is 7200250.
double localWallClockMilliseconds() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The local date and time taken as if it were UTC: the distance from 1970-01-01 00:00:00 of the
    // wall clock, with no time-zone conversion.
    const std::time_t wallSeconds = timegm(&local);
    // The milliseconds can come from the unconverted instant because the zone shift is a whole
    // number of seconds.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return static_cast<double>(wallSeconds) * 1000.0 + static_cast<double>(millis);
}

// Casting a double outside the target range is undefined behaviour, so the limits are handled
// before the cast. NaN needs its own test because it compares false with both limits.
std::int32_t saturatingInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// A version-4 UUID text drawn from the game's seeded source.
std::string freshUuid() {
    constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // The two hex lookups below need a value from 0 to 255; anything larger would index past
        // the digits.
        int byte = sp::Random::global().range(0, 256);
        // 0xA7 becomes 0x47: the high digit is fixed at 4 and the low one stays random.
        if (i == 6) byte = (byte & 0x0F) | 0x40;  // version 4
        // The top two bits become 10, so the first digit of this byte is 8, 9, a or b; 0xFF
        // becomes 0xBF.
        if (i == 8) byte = (byte & 0x3F) | 0x80;  // RFC 4122 variant
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, 36 characters in
        // all.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return out;
}

// FNV-1a, 32 bits.
std::uint32_t hash32(const std::string& text) {
    std::uint32_t h = 2166136261u;
    for (char c : text) {
        // Without the cast, a negative char would be sign-extended and flip the upper 24 bits as
        // well, giving a different hash where char is signed.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

std::optional<std::string> versionText(const char* field) {
    return sp::JavaBridge::global().staticField(API_Manager::versionInfo, field).text();
}
std::int32_t versionInt(const char* field) {
    return sp::JavaBridge::global().staticField(API_Manager::versionInfo, field).toInt();
}

// Looked up anew on each call, so no activity reference is held here between calls.
sp::JavaObject currentActivity(sp::JavaBridge& bridge) {
    const sp::JavaClass player = bridge.findClass(sp::JavaBridge::kPlayerClass);
    return bridge.staticField(player, "currentActivity").object();
}

// Builds a second string because the replacement may be longer than one character. Inserted text
// is not scanned again, so a replacement that contains `from` cannot loop.
void replaceAll(std::string& text, char from, const char* to) {
    std::string out;
    for (char c : text) {
        if (c == from) out += to;
        else out += c;
    }
    text = std::move(out);
}

// A base URL joined with a path; a trailing "/" of the base is dropped.
std::string joinUrl(std::string base, const std::string& path) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    // The path must bring its own leading slash. An empty base leaves just the path.
    return base + path;
}

}  // namespace

API_Manager* API_Manager::instance = nullptr;
std::function<void()> API_Manager::OnGameDataProcessed;
std::string API_Manager::GAME_ID = "59";
std::string API_Manager::DEVICE_SERVICE;
std::string API_Manager::GAME_DATA_SERVER;
std::shared_ptr<GlobalGameData> API_Manager::gameData;

// ----- Requests -----

void API_Manager::onCreated() {
    if (instance != nullptr) {
        world().destroyImmediate(object());
        return;
    }
    instance = this;
    world().keepAcrossReload(object());
    InitialLoad();
}

// The comparison matters for a duplicate: its destruction must not clear the pointer to the
// survivor.
void API_Manager::onDestroyed() {
    if (instance == this) instance = nullptr;
}

// The settings, the random generators, the live instance and its back-off stay as they are.
// Build-version reads fail afterwards until InitialLoad() finds the class again.
void API_Manager::ResetForNewRun() {
    gameData.reset();
    user_ip.reset();
    advertising_id.reset();
    user_agent.reset();
    versionInfo = sp::JavaClass();
}

void API_Manager::InitialLoad() {
    // Caught here so that a failed lookup does not keep the three loads below from running.
    try {
        versionInfo = sp::JavaBridge::global().findClass(kBuildVersionClass);
    } catch (const std::exception& e) {
        // The build-version properties then fail when read (the user agent among them).
        sp::Log::error(std::string("API_Manager: no build-version class: ") + e.what());
    }
    LoadAndSaveIP();
    LoadGlobalGameData();
    // Reading the id blocks, so the two loads above get their turn first.
    LoadAndSaveAdvertisingID();
}

void API_Manager::LoadAPIData() {
    LoadAndSaveIP();
    LoadGlobalGameData();
}

// Without a REST client neither callback runs; the return value is then the only signal to the
// caller.
bool API_Manager::send(sp::HttpRequest request, std::function<void(const std::string&)> onSuccess,
                       std::function<void(const sp::HttpError&)> onFailure) {
    sp::RestClient* client = world().system<sp::RestClient>();
    if (client == nullptr) {
        sp::Log::error("API_Manager: no REST client; " + std::string(sp::HttpRequest::methodName(request.method)) +
                       " " + request.url + " is not sent");
        return false;
    }
    request.debugLogging = true;
    request.readBody = true;
    client->send(std::move(request), std::move(onSuccess), std::move(onFailure));
    return true;
}

void API_Manager::LoadAndSaveIP() {
    sp::HttpRequest request;
    request.url = joinUrl(DEVICE_SERVICE, "/ipAddress");
    send(
        std::move(request),
        [](const std::string& body) {
            sp::Log::info("ip: " + body);
            // Dropping two characters at the end suits an answer such as {"a":"xyz"}: the part
            // after the colon is "xyz"} and, less its first quote and the last two characters,
            // leaves xyz. The parse throws on a malformed body before the assignment, so the old
            // value remains.
            USER_IP(ParseIpBody(body, 2));
        },
        [](const sp::HttpError&) {});  // dropped: USER_IP keeps its value, no retry
}

// Picks up a download that came due while the back-off was still closed. LoadGlobalGameData()
// clears the flag once it gets through, so later frames do not send again.
void API_Manager::onUpdate() {
    if (gameDataWaiting_ && gameDataBackoff_.allowed()) LoadGlobalGameData();
}

// At double game speed the 3 s retry fires after 1.5 s of real time, before the back-off's minimum
// of 3 s; the flag then leaves the sending to onUpdate().
void API_Manager::LoadGlobalGameData() {
    // Due by game time; sent once the wall clock has caught up with the back-off too.
    gameDataWaiting_ = !gameDataBackoff_.allowed();
    if (gameDataWaiting_) return;
    // Recorded before the send because the back-off counts its delay from the last attempt.
    gameDataBackoff_.attempted();
    sp::HttpRequest request;
    request.url = joinUrl(GAME_DATA_SERVER, "/video_games/production/" + GAME_ID);
    // The answer may arrive after this component is destroyed, when a captured `this` would
    // dangle; the callbacks therefore check the reference before use.
    sp::Ref<API_Manager> self(this);
    send(
        std::move(request),
        [self](const std::string& body) {
            if (API_Manager* manager = self.get()) {
                // Success here means that an answer arrived. A body that then fails to parse is
                // only logged and schedules no retry.
                manager->gameDataBackoff_.succeeded();
                manager->ProcessGlobalGameData(body);
            }
        },
        [self](const sp::HttpError& error) {
            sp::Log::info("qz: normal ad error on request: " + error.message + "\n, " + error.stackTrace);
            if (API_Manager* manager = self.get()) {
                manager->gameDataBackoff_.failed();
                // The retry is found by name, so this text must match the entry in methods().
                manager->invoke("LoadGlobalGameData", kRetrySeconds);
            }
        });
}

void API_Manager::ProcessGlobalGameData(const std::string& body) {
    try {
        sp::Log::info("ggd: " + body);
        const sp::JsonNode root = sp::JsonNode::parse(body);
        // Stored only after the document is fully constructed, so a parse failure leaves the
        // previous one in place.
        GameData(std::make_shared<GlobalGameData>(root));
        sp::Log::info("ggd parsed: " + GameData()->ToString());
        // This read builds and caches the user agent. If it throws, the new document stays stored
        // but OnGameDataProcessed is not raised.
        sp::Log::info("USER_AGENT: " + USER_AGENT());
        if (OnGameDataProcessed) OnGameDataProcessed();
    } catch (const std::exception& e) {
        sp::Log::info(std::string("error while fetching global game data: ") + e.what() +
                      "; " + "  at API_Manager.ProcessGlobalGameData (game-data download of " + GAME_ID + ")");
    }
}

// A failed read yields an empty id, and the upload is still sent with it.
void API_Manager::LoadAndSaveAdvertisingID() {
    ADVERTISING_ID(AndroidAdvertiserId());
    UploadAdvID();
}

void API_Manager::UploadAdvID() {
    sp::HttpRequest request;
    request.method = sp::HttpRequest::Method::Post;
    request.url = joinUrl(DEVICE_SERVICE, "/store-device-id");
    request.contentType = "application/x-www-form-urlencoded";
    // The id is absent if the upload is called before it has been read; the field then goes out
    // empty.
    request.formFields = {{"radio_id", "9999"}, {"device_id", ADVERTISING_ID().value_or("")}};
    send(
        std::move(request),
        [](const std::string& body) {
            sp::Log::info("ip: " + body);
            // Here only one closing character is dropped: "a":"xyz" gives xyz. LoadAndSaveIP()
            // writes the same field, so whichever answer arrives last stands.
            USER_IP(ParseIpBody(body, 1));
        },
        [](const sp::HttpError&) {});  // dropped: nothing changes
}

// ----- Device properties -----

std::optional<std::string> API_Manager::user_ip;
std::optional<std::string> API_Manager::advertising_id;
std::optional<std::string> API_Manager::user_agent;
sp::JavaClass API_Manager::versionInfo;
std::optional<sp::Random> API_Manager::rand1;
std::optional<sp::Random> API_Manager::rand2;
std::int32_t API_Manager::ms = 0;
std::function<double()> API_Manager::localClock = localWallClockMilliseconds;
// The back-off calls this through a lambda at each reading, so a replacement also reaches a
// component that already exists.
std::function<double()> API_Manager::wallClock = sp::RetryBackoff::steadySeconds;

std::string API_Manager::USER_AGENT() {
    if (user_agent && !user_agent->empty()) return *user_agent;

    // Both reads may raise; nothing is cached until the text is complete.
    const std::optional<std::string> versionName = GetVersionName();
    const std::optional<std::string> release = RELEASE();
    // Version "1.2" and release "13" put "/1.2 (Linux; Android 13)" into the text; a null value
    // leaves its place empty.
    std::string text = "Sunpetal Diner/" + versionName.value_or("") + " (Linux; Android " + release.value_or("") +
                       ") ExoPlayerLib/F2.11";
    text = sp::urlEscape(text);
    sp::Log::info("user agent: " + text);
    // Parentheses still present after escaping are encoded by hand. This has to follow
    // urlEscape(), which would otherwise turn the percent sign of "%28" into "%25".
    if (text.find('(') != std::string::npos) {
        sp::Log::info("user agent: contains (");
        replaceAll(text, '(', "%28");
    }
    if (text.find(')') != std::string::npos) {
        sp::Log::info("user agent: contains )");
        replaceAll(text, ')', "%29");
    }
    user_agent = text;
    return text;
}

std::optional<std::string> API_Manager::BASE_OS() { return versionText("BASE_OS"); }
std::optional<std::string> API_Manager::CODENAME() { return versionText("CODENAME"); }
std::optional<std::string> API_Manager::INCREMENTAL() { return versionText("INCREMENTAL"); }
std::int32_t API_Manager::PREVIEW_SDK_INT() { return versionInt("PREVIEW_SDK_INT"); }
std::optional<std::string> API_Manager::RELEASE() { return versionText("RELEASE"); }
std::optional<std::string> API_Manager::SDK() { return versionText("SDK"); }
std::int32_t API_Manager::SDK_INT() { return versionInt("SDK_INT"); }
std::optional<std::string> API_Manager::SECURITY_PATCH() { return versionText("SECURITY_PATCH"); }

std::string API_Manager::AndroidAdvertiserId() {
    try {
        sp::JavaBridge& bridge = sp::JavaBridge::global();
        const sp::JavaObject activity = currentActivity(bridge);
        const sp::JavaClass client = bridge.findClass(kAdvertisingIdClient);
        const sp::JavaObject info = bridge.callStatic(client, "getAdvertisingIdInfo", {activity}).object();
        const std::optional<std::string> id = bridge.call(info, "getId").text();
        // A null id is turned into an exception so that it takes the same logged path as a Java
        // failure.
        if (!id) throw sp::JavaException("the advertising id is absent");
        return *id;
    } catch (const std::exception& e) {
        sp::Log::error(std::string("error fetching adv id: ") + e.what());
    } catch (...) {
        sp::Log::error("error fetching adv id: unknown failure");
    }
    return std::string();
}

// Goes from the activity to its package manager and package name, then to the package info that
// holds the version. The arguments must keep the Java order of name, then flags; 0 requests no
// optional details.
std::optional<std::string> API_Manager::GetVersionName() {
    sp::JavaBridge& bridge = sp::JavaBridge::global();
    const sp::JavaObject activity = currentActivity(bridge);
    const sp::JavaObject packageManager = bridge.call(activity, "getPackageManager").object();
    const std::optional<std::string> packageName = bridge.call(activity, "getPackageName").text();
    const sp::JavaObject packageInfo =
        bridge.call(packageManager, "getPackageInfo", {sp::JavaValue(packageName.value_or("")), sp::JavaValue(0)})
            .object();
    return bridge.field(packageInfo, "versionName").text();
}

std::string API_Manager::GetRandomCB() {
    // The limit of 2147483647 ms is reached within 25 days of the epoch, so with a present-day
    // clock this term is constant and the variation comes from the two draws.
    ms = saturatingInt32(localClock());
    // Each generator is seeded once from its own UUID and kept, so later calls continue its
    // sequence.
    if (!rand1) rand1.emplace(hash32(freshUuid()));
    if (!rand2) rand2.emplace(hash32(freshUuid()));
    const std::int32_t first = rand1->range(0, std::numeric_limits<std::int32_t>::max());
    const std::int32_t second = rand2->range(0, std::numeric_limits<std::int32_t>::max());
    // 32-bit wrap-around addition, done unsigned so it is well defined.
    const auto sum = static_cast<std::uint32_t>(ms) + static_cast<std::uint32_t>(first) +
                     static_cast<std::uint32_t>(second);
    // For example, 2147483647 + 1 + 0 is 2147483648 unsigned and is printed as -2147483648.
    return std::to_string(static_cast<std::int32_t>(sum));
}

}  // namespace ORVETH::OV
