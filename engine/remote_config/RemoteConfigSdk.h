#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/net/RetryBackoff.h"

namespace sp {

class RestClient;

/// Stand-in for the client SDK of the remote-configuration service (the real one is not on this
/// machine): a dependency check with a status, the default app with its analytics switch and
/// crash-reporter option, and the remote config itself (defaults from a map, fetch with a cache
/// expiration, fetch information, activation, a value as text).
///
/// Threads. The dependency check continues on a worker thread of its own. Every other asynchronous
/// operation continues on the main thread: its continuation is queued and run by
/// runMainThreadContinuations(), which the world calls at the start of every frame (after joining
/// the worker continuations started before, so what they hand over lands in the next frame). The operations
/// a worker continuation may call (log, defaultApp, the app's switches, setDefaults) are safe from
/// any thread; the rest are main thread only.
///
/// Fetched values come, in this order of precedence, from: the steered outcome of a test
/// (steerFetch), the document at url over the REST client (a JSON object of key to text; see
/// RemoteConfigDocument.h), then the local values. The local values override the document's
/// keys; with no url they are the whole fetched set. With neither, a fetch fails as without network.
///
/// Fetches over the network are paced like every repeated request (RetryBackoff): after a failed
/// fetch, another one asked before the back-off has passed fails at once without a request.
///
/// Destruction joins the worker and drops continuations not run yet.
class RemoteConfigSdk : public EngineSystem {
public:
    enum class DependencyStatus { Available, Missing, Disabled, Outdated, Other };
    enum class FetchStatus { Success, Failure, Pending };
    using Clock = std::chrono::system_clock;

    /// What a fetch reports: the status of the last fetch and when it succeeded (epoch when never).
    struct FetchInfo {
        FetchStatus lastFetchStatus = FetchStatus::Pending;
        Clock::time_point fetchTime{};
    };

    /// The default app: the analytics switch and the crash reporter's option.
    class App {
    public:
        void setAnalyticsCollection(bool on);
        bool analyticsCollection() const;
        void setReportUncaughtAsFatal(bool on);
        bool reportUncaughtAsFatal() const;

    private:
        friend class RemoteConfigSdk;
        explicit App(std::mutex& m) : mutex_(m) {}
        std::mutex& mutex_;
        bool analytics_ = false;
        bool uncaughtFatal_ = false;
    };

    struct Behaviour {
        DependencyStatus dependencies = DependencyStatus::Available;
        std::string url;  ///< "" = no remote document
        std::optional<std::map<std::string, std::string>> values;
    };

    RemoteConfigSdk(Behaviour behaviour, RestClient* rest);
    ~RemoteConfigSdk() override;
    RemoteConfigSdk(const RemoteConfigSdk&) = delete;
    RemoteConfigSdk& operator=(const RemoteConfigSdk&) = delete;

    /// The SDK of the running game, or null (the newest live one).
    static RemoteConfigSdk* current();

    static const char* statusName(DependencyStatus status);
    static std::optional<DependencyStatus> statusFromName(std::string_view name);

    // ----- Platform -----

    /// Checks the SDK's dependencies; onWorker then runs on a worker thread with the status.
    void checkDependencies(std::function<void(DependencyStatus)> onWorker);
    /// The default app; any thread.
    App* defaultApp() { return &app_; }

    // ----- Remote config -----

    /// Sets the defaults (any thread); onMain then runs on the main thread.
    void setDefaults(std::map<std::string, std::string> defaults, std::function<void()> onMain);
    /// Fetches the values unless a successful fetch is younger than cacheExpiration; onMain then
    /// runs on the main thread, whatever the outcome. Main thread.
    void fetch(std::chrono::seconds cacheExpiration, std::function<void()> onMain);
    FetchInfo fetchInfo() const;
    /// Makes the fetched values the active ones; onMain(changed) then runs on the main thread.
    void activate(std::function<void(bool activated)> onMain);
    /// The active value of key, else its default, else "".
    std::string valueText(const std::string& key) const;

    /// Runs the queued main-thread continuations (main thread). Returns how many ran.
    int runMainThreadContinuations();
    void beginFrame(World&) override { runMainThreadContinuations(); }

    // ----- Steering for tests -----

    void setDependencyStatus(DependencyStatus status);
    /// Later fetches end with this status (and, on success, these values) without the network;
    /// nothing restores the normal source.
    void steerFetch(FetchStatus status, std::map<std::string, std::string> values = {});
    /// Blocks until every worker continuation started so far has ended.
    void waitForWorkers();
    /// Fetches that went to the network or the local values (not those the cache answered).
    int fetchesMade() const;
    /// Fetches refused without a request because the back-off after failures had not passed.
    int fetchesThrottled() const;
    /// The wall clock of the back-off, in seconds (default: RetryBackoff::steadySeconds).
    void setWallClock(std::function<double()> clock);

private:
    void post(std::function<void()> fn);
    void fetched(FetchStatus status, std::optional<std::map<std::string, std::string>> values);

    mutable std::mutex mutex_;  // guards everything below that a worker can reach
    App app_{mutex_};
    Behaviour behaviour_;
    RestClient* rest_ = nullptr;
    std::map<std::string, std::string> defaults_;
    std::map<std::string, std::string> fetchedValues_;
    std::map<std::string, std::string> activeValues_;
    bool fetchedNewer_ = false;
    FetchInfo info_;
    std::optional<FetchStatus> steeredStatus_;
    std::map<std::string, std::string> steeredValues_;
    int fetches_ = 0;
    int throttled_ = 0;
    std::function<double()> wallClock_;
    RetryBackoff backoff_{[this] { return wallClock_ ? wallClock_() : RetryBackoff::steadySeconds(); }};
    std::vector<std::function<void()>> mainQueue_;
    std::vector<std::thread> workers_;
    bool closing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sp
