#pragma once
#include <atomic>
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/remote_config/RemoteConfigSdk.h"

namespace ORVETH::OV {

/// Reads the interstitial interval from remote configuration: sets the default, fetches, activates,
/// and hands the text of KEY_ADS_BETWEEN_LEVELS to OnAdIntervalFetched (which the session connects
/// to OV_GlobalRef::InitAdInterval), only after a fetch whose status is success. Also switches on the crash reporter's option for uncaught exceptions.
///
/// Init() and SetRemoteConfigDefaults() run on the SDK's worker thread when FirebaseInit's chain
/// calls them; there they touch only the log, the SDK and `app`. FetchRemoteConfig and
/// ActivateRetrievedRemoteConfigValues, and with them the hand-off, run on the main thread.
class FirebaseRCManager : public sp::Component {
public:
    /// The remote-config key of the interval text.
    static const std::string KEY_ADS_BETWEEN_LEVELS;
    /// Its default.
    static const std::string kDefaultInterval;
    /// Takes the interval text of an activated fetch and says whether it parsed; on false the chain
    /// logs the unparsable text and stops before its callback. Empty: the text is taken as read and
    /// the callback runs. Set by the session; main thread only.
    static std::function<bool(const std::string&)> OnAdIntervalFetched;
    /// Cache expiration of a fetch.
    static constexpr int kCacheExpirationMinutes = 15;

    FirebaseRCManager() = default;
    FirebaseRCManager(const FirebaseRCManager& other);

    /// The SDK's default app; null until Init() stores it, which marks the manager initialised.
    /// Written by the worker, read by the main thread.
    std::atomic<sp::RemoteConfigSdk::App*> app{nullptr};
    /// The SDK's remote config, taken when activation begins (main thread).
    sp::RemoteConfigSdk* remoteConfig = nullptr;

    void Init();
    void SetRemoteConfigDefaults();
    /// Fetches (cache expiration 15 minutes), then activates on the main thread.
    void FetchRemoteConfig(std::function<void()> onFetchAndActivateSuccessful = {});
    void ActivateRetrievedRemoteConfigValues(std::function<void()> onFetchAndActivateSuccessful = {});

protected:
    void onCreated() override;

private:
    /// This component, made on the main thread for the main-thread continuations.
    sp::Ref<FirebaseRCManager> self_;
};

}  // namespace ORVETH::OV
