/*
 * Keeps default, fetched and active values as separate maps: a successful fetch replaces the
 * fetched set, activation copies it over the active set, and a lookup tries the active set before
 * the defaults. Completion callbacks go into a queue that is drained on the main thread after the
 * worker threads are joined. One non-recursive mutex guards this state, so methods release it
 * before they call one another or run a callback. A fetch tries the cache first, then the
 * back-off, a steered outcome, the network and the local values.
 */
#include "engine/remote_config/RemoteConfigSdk.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/net/RestClient.h"
#include "engine/remote_config/RemoteConfigDocument.h"

namespace sp {
namespace {

RemoteConfigSdk* currentSdk = nullptr;

struct StatusName {
    RemoteConfigSdk::DependencyStatus status;
    const char* name;
};
constexpr StatusName kStatusNames[] = {
    {RemoteConfigSdk::DependencyStatus::Available, "available"},
    {RemoteConfigSdk::DependencyStatus::Missing, "missing"},
    {RemoteConfigSdk::DependencyStatus::Disabled, "disabled"},
    {RemoteConfigSdk::DependencyStatus::Outdated, "outdated"},
    {RemoteConfigSdk::DependencyStatus::Other, "other"},
};

}  // namespace

// ----- App -----

void RemoteConfigSdk::App::setAnalyticsCollection(bool on) {
    // This is the SDK's own mutex, held by reference, so a worker continuation can flip a switch
    // while the main thread reads it.
    std::lock_guard lock(mutex_);
    analytics_ = on;
}
bool RemoteConfigSdk::App::analyticsCollection() const {
    std::lock_guard lock(mutex_);
    return analytics_;
}
void RemoteConfigSdk::App::setReportUncaughtAsFatal(bool on) {
    std::lock_guard lock(mutex_);
    uncaughtFatal_ = on;
}
bool RemoteConfigSdk::App::reportUncaughtAsFatal() const {
    std::lock_guard lock(mutex_);
    return uncaughtFatal_;
}

// ----- SDK -----

RemoteConfigSdk::RemoteConfigSdk(Behaviour behaviour, RestClient* rest) : behaviour_(std::move(behaviour)), rest_(rest) {
    currentSdk = this;
}

RemoteConfigSdk::~RemoteConfigSdk() {
    {
        // Set before the join: from here on no worker is started, and whatever a continuation
        // still running posts is dropped.
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    // Called without the lock, because a running continuation may need the mutex to finish, for
    // example in setDefaults; joining while holding it would deadlock.
    waitForWorkers();
    *alive_ = false;
    // An older instance that dies after a newer one was created must leave the newer one
    // registered.
    if (currentSdk == this) currentSdk = nullptr;
}

RemoteConfigSdk* RemoteConfigSdk::current() { return currentSdk; }

const char* RemoteConfigSdk::statusName(DependencyStatus status) {
    for (const auto& s : kStatusNames)
        if (s.status == status) return s.name;
    return "other";
}

// The match is exact and case-sensitive, and an unknown name gives nullopt, not Other.
std::optional<RemoteConfigSdk::DependencyStatus> RemoteConfigSdk::statusFromName(std::string_view name) {
    for (const auto& s : kStatusNames)
        if (name == s.name) return s.status;
    return std::nullopt;
}

void RemoteConfigSdk::checkDependencies(std::function<void(DependencyStatus)> onWorker) {
    std::unique_lock lock(mutex_);
    if (closing_) return;
    // Read at the call, so a later setDependencyStatus does not alter a check already started.
    const DependencyStatus status = behaviour_.dependencies;
    auto continuation = [fn = std::move(onWorker), status] {
        // An exception that left a thread's function would end the process through std::terminate.
        try {
            if (fn) fn(status);
        } catch (const std::exception& e) {
            // A plain continuation's failure stays with its task; the log is all that sees it.
            Log::error(std::string("remote config: the dependency-check continuation failed: ") + e.what());
        } catch (...) {
            Log::error("remote config: the dependency-check continuation failed");
        }
    };
#ifdef __EMSCRIPTEN__
    // The browser build has no threads: the continuation runs here, outside the lock, and what it
    // hands to the main thread still waits for the next runMainThreadContinuations().
    lock.unlock();
    continuation();
#else
    workers_.emplace_back(std::move(continuation));
#endif
}

void RemoteConfigSdk::waitForWorkers() {
    std::vector<std::thread> running;
    {
        std::lock_guard lock(mutex_);
        // Taking the list out lets the joins run without the mutex. A worker continuation must not
        // call this, since its thread would try to join itself.
        running.swap(workers_);
    }
    for (auto& t : running)
        if (t.joinable()) t.join();
}

void RemoteConfigSdk::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    mainQueue_.push_back(std::move(fn));
}

int RemoteConfigSdk::runMainThreadContinuations() {
    // Worker continuations are short (log lines, switches, starting the defaults): waiting for them
    // here puts what they hand to the main thread into the next frame every time, so a seeded run
    // does not depend on how the threads were scheduled.
    waitForWorkers();
    std::vector<std::function<void()>> queue;
    {
        std::lock_guard lock(mutex_);
        // Running from a swapped-out list lets a continuation queue more work without a deadlock
        // or a broken loop; that work waits for the next call.
        queue.swap(mainQueue_);
    }
    for (auto& fn : queue) {
        try {
            // An empty function, as when setDefaults is given no callback, throws
            // bad_function_call here; it is logged, still counted, and the rest of the queue runs.
            fn();
        } catch (const std::exception& e) {
            Log::error(std::string("remote config: a continuation failed: ") + e.what());
        } catch (...) {
            Log::error("remote config: a continuation failed");
        }
    }
    return static_cast<int>(queue.size());
}

void RemoteConfigSdk::setDefaults(std::map<std::string, std::string> defaults, std::function<void()> onMain) {
    {
        std::lock_guard lock(mutex_);
        defaults_ = std::move(defaults);
    }
    post(std::move(onMain));
}

void RemoteConfigSdk::fetched(FetchStatus status, std::optional<std::map<std::string, std::string>> values) {
    std::lock_guard lock(mutex_);
    info_.lastFetchStatus = status;
    // Any other status leaves the earlier values and their time in place, so a failed fetch loses
    // nothing already fetched.
    if (status == FetchStatus::Success) {
        fetchedValues_ = values ? std::move(*values) : std::map<std::string, std::string>{};
        fetchedNewer_ = true;
        info_.fetchTime = Clock::now();
    }
}

void RemoteConfigSdk::fetch(std::chrono::seconds cacheExpiration, std::function<void()> onMain) {
    Behaviour behaviour;
    std::optional<FetchStatus> steered;
    std::map<std::string, std::string> steeredValues;
    {
        std::lock_guard lock(mutex_);
        // With an expiration of 3600 s, a success 600 s old still answers, as 600 < 3600. A
        // failure since then rules the cache out however recent fetchTime is, because the last
        // status must be Success.
        if (info_.lastFetchStatus == FetchStatus::Success && Clock::now() - info_.fetchTime < cacheExpiration) {
            mainQueue_.push_back(std::move(onMain));  // the cached values answer
            return;
        }
        // After failures a fetch over the network waits for the back-off: asked sooner, it fails at
        // once without a request (throttled), so that repeated fetches never hammer the service.
        if (!steeredStatus_ && !behaviour_.url.empty() && rest_ != nullptr && backoff_.failuresInRow() > 0 &&
            !backoff_.allowed()) {
            // The refusal is not reported to backoff_ as another failure.
            info_.lastFetchStatus = FetchStatus::Failure;
            ++throttled_;
            mainQueue_.push_back(std::move(onMain));
            return;
        }
        // Counted before the source is chosen, so steered fetches and those with no source count
        // too.
        ++fetches_;
        behaviour = behaviour_;
        steered = steeredStatus_;
        steeredValues = steeredValues_;
    }
    if (steered) {
        fetched(*steered, steeredValues);
        post(std::move(onMain));
        return;
    }
    if (!behaviour.url.empty() && rest_ != nullptr) {
        {
            std::lock_guard lock(mutex_);
            // Set before sending, so that an answer delivered during send is not overwritten by
            // Pending.
            info_.lastFetchStatus = FetchStatus::Pending;
        }
        HttpRequest request;
        request.url = behaviour.url;
        backoff_.attempted();
        std::weak_ptr<bool> alive = alive_;
        auto done = std::make_shared<std::function<void()>>(std::move(onMain));
        rest_->send(
            request,
            [this, alive, done, local = behaviour.values, url = behaviour.url](const std::string& body) {
                // The flag is owned by the SDK alone, so an expired pointer means that this is
                // gone and no member may be touched.
                if (alive.expired()) return;
                std::string why;
                auto values = parseRemoteConfigDocument(body, &why);
                if (!values) {
                    Log::error("remote config: the document from " + url + " cannot be read: " + why);
                    // A reply that arrives but cannot be read counts as a failure for the back-off
                    // as well.
                    backoff_.failed();
                    fetched(FetchStatus::Failure, std::nullopt);
                } else {
                    if (local)
                        for (const auto& [k, v] : *local) (*values)[k] = v;
                    backoff_.succeeded();
                    fetched(FetchStatus::Success, std::move(values));
                }
                post(std::move(*done));
            },
            [this, alive, done](const HttpError&) {
                if (alive.expired()) return;
                backoff_.failed();
                fetched(FetchStatus::Failure, std::nullopt);
                post(std::move(*done));
            });
        return;
    }
    if (behaviour.values) {
        fetched(FetchStatus::Success, behaviour.values);
    } else {
        fetched(FetchStatus::Failure, std::nullopt);  // nowhere to fetch from: as without network
    }
    post(std::move(onMain));
}

RemoteConfigSdk::FetchInfo RemoteConfigSdk::fetchInfo() const {
    std::lock_guard lock(mutex_);
    return info_;
}

void RemoteConfigSdk::activate(std::function<void(bool)> onMain) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        if (fetchedNewer_) {
            // The whole set is replaced, so a key absent from the new one falls back to its
            // default. A second activation without a successful fetch in between reports false.
            activeValues_ = fetchedValues_;
            fetchedNewer_ = false;
            changed = true;
        }
    }
    post([fn = std::move(onMain), changed] {
        if (fn) fn(changed);
    });
}

std::string RemoteConfigSdk::valueText(const std::string& key) const {
    std::lock_guard lock(mutex_);
    // Presence decides, not content: an active value that is empty still hides the default.
    if (auto it = activeValues_.find(key); it != activeValues_.end()) return it->second;
    if (auto it = defaults_.find(key); it != defaults_.end()) return it->second;
    return std::string();
}

void RemoteConfigSdk::setDependencyStatus(DependencyStatus status) {
    std::lock_guard lock(mutex_);
    behaviour_.dependencies = status;
}

void RemoteConfigSdk::steerFetch(FetchStatus status, std::map<std::string, std::string> values) {
    std::lock_guard lock(mutex_);
    // Steering bypasses the back-off but not the cache: a fetch within cacheExpiration of a
    // success is still answered without reaching the steered outcome.
    steeredStatus_ = status;
    steeredValues_ = std::move(values);
}

int RemoteConfigSdk::fetchesMade() const {
    std::lock_guard lock(mutex_);
    return fetches_;
}

int RemoteConfigSdk::fetchesThrottled() const {
    std::lock_guard lock(mutex_);
    return throttled_;
}

void RemoteConfigSdk::setWallClock(std::function<double()> clock) {
    std::lock_guard lock(mutex_);
    // backoff_ looks this up through its lambda, so a new clock needs no rebuild and an empty
    // function brings back the steady one. The cache age uses Clock and is unaffected.
    wallClock_ = std::move(clock);
}

}  // namespace sp
