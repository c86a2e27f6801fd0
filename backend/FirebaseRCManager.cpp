/*
 * Carries one setting from remote configuration to the game as a chain of callbacks: defaults,
 * fetch, activation, then the hand-off of the text. Each step starts the next only when its own
 * condition holds, so a failure ends the chain there. Continuations hold a checked reference to
 * the component, since it may be destroyed while the SDK is working.
 */
#include "backend/FirebaseRCManager.h"

#include <chrono>
#include <ctime>
#include <map>

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"

namespace ORVETH::OV {
namespace {

// The C library's default date-and-time form ("%c") of the local time.
std::string formatFetchTime(sp::RemoteConfigSdk::Clock::time_point when) {
    const std::time_t t = sp::RemoteConfigSdk::Clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char text[96];
    // A return of 0 means the text did not fit and the buffer's contents are unspecified, so they
    // must not be read.
    if (std::strftime(text, sizeof text, "%c", &local) == 0) return std::string();
    return text;
}

}  // namespace

const std::string FirebaseRCManager::KEY_ADS_BETWEEN_LEVELS = "abl_sunpetal_diner";
const std::string FirebaseRCManager::kDefaultInterval = "1-4";
std::function<bool(const std::string&)> FirebaseRCManager::OnAdIntervalFetched;

// Written by hand because an atomic cannot be copied. `self_` is left empty so that the copy does
// not refer to the original; onCreated() fills it.
FirebaseRCManager::FirebaseRCManager(const FirebaseRCManager& other)
    : sp::Component(other), app(other.app.load()), remoteConfig(other.remoteConfig) {}

void FirebaseRCManager::onCreated() { self_ = sp::Ref<FirebaseRCManager>(this); }

void FirebaseRCManager::Init() {
    sp::Log::info("[FirebaseLog]: initializing rc 1");
    sp::RemoteConfigSdk* sdk = sp::RemoteConfigSdk::current();
    if (sdk == nullptr) {
        sp::Log::error("[FirebaseLog]: no remote-config SDK; remote configuration stops");
        return;
    }
    sp::RemoteConfigSdk::App* defaultApp = sdk->defaultApp();
    // Must precede SetRemoteConfigDefaults(), whose continuation fetches and is refused while
    // `app` is null.
    app.store(defaultApp);
    defaultApp->setReportUncaughtAsFatal(true);
    sp::Log::info("[FirebaseLog]: initializing rc 2");
    SetRemoteConfigDefaults();
}

void FirebaseRCManager::SetRemoteConfigDefaults() {
    sp::Log::info("[FirebaseLog]: rc adding default values");
    sp::RemoteConfigSdk* sdk = sp::RemoteConfigSdk::current();
    if (sdk == nullptr) return;
    std::map<std::string, std::string> defaults{{KEY_ADS_BETWEEN_LEVELS, kDefaultInterval}};
    // Copies the reference made in onCreated() instead of creating one here, as this may run on
    // the worker thread.
    const sp::Ref<FirebaseRCManager> self = self_;
    sdk->setDefaults(std::move(defaults), [self] {
        if (FirebaseRCManager* manager = self.get()) manager->FetchRemoteConfig();
    });
}

// When the fetch is refused, the callback is dropped without being called.
void FirebaseRCManager::FetchRemoteConfig(std::function<void()> onFetchAndActivateSuccessful) {
    sp::RemoteConfigSdk* sdk = sp::RemoteConfigSdk::current();
    if (app.load() == nullptr || sdk == nullptr) {
        sp::Log::error("Do not use Firebase until it is properly initialized.");
        return;
    }
    sp::Log::info("Fetching data...");
    const sp::Ref<FirebaseRCManager> self = self_;
    sdk->fetch(std::chrono::minutes(kCacheExpirationMinutes), [self, callback = std::move(onFetchAndActivateSuccessful)] {
        if (FirebaseRCManager* manager = self.get()) manager->ActivateRetrievedRemoteConfigValues(callback);
    });
}

void FirebaseRCManager::ActivateRetrievedRemoteConfigValues(std::function<void()> onFetchAndActivateSuccessful) {
    sp::RemoteConfigSdk* sdk = sp::RemoteConfigSdk::current();
    if (sdk == nullptr) return;
    remoteConfig = sdk;
    const sp::RemoteConfigSdk::FetchInfo info = remoteConfig->fetchInfo();
    // Any status but success ends the chain without a log line; the interval handler and the
    // callback do not run.
    if (info.lastFetchStatus != sp::RemoteConfigSdk::FetchStatus::Success) return;
    const sp::Ref<FirebaseRCManager> self = self_;
    // The bool passed by activation is ignored, so the value is read and handed on whichever it
    // is. `info` is copied in because the log line needs the fetch time after this method has
    // returned.
    remoteConfig->activate([self, info, callback = std::move(onFetchAndActivateSuccessful)](bool) {
        FirebaseRCManager* manager = self.get();
        if (manager == nullptr || manager->remoteConfig == nullptr) return;
        sp::Log::info("Remote data loaded and ready (last fetch time " + formatFetchTime(info.fetchTime) + ").");
        const std::string text = manager->remoteConfig->valueText(KEY_ADS_BETWEEN_LEVELS);
        // The handler runs before the callback, so a caller's callback can count on the interval
        // having been accepted whenever a handler is set.
        if (OnAdIntervalFetched && !OnAdIntervalFetched(text)) {
            sp::Log::error("[FirebaseLog]: the interval text \"" + text + "\" cannot be parsed; pacing stays off");
            return;
        }
        if (callback) callback();
    });
}

}  // namespace ORVETH::OV
