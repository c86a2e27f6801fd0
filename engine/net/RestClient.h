#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/net/HttpRequest.h"

namespace sp {

/// Settings of the REST client.
struct RestClientOptions {
    /// PEM file of the certificate authorities to trust; empty uses the system's store. It is read
    /// once, when the client is made (see loadCaFile); a file that cannot be used fails every request.
    std::string caFile;
    double connectTimeoutSeconds = 5.0;
    /// The whole transfer, connection included.
    double timeoutSeconds = 15.0;
    /// A longer response body fails the request.
    std::size_t maxBodyBytes = 4u * 1024u * 1024u;
};

/// REST client over libcurl with promise-style completion.
///
/// Transfers run on one worker thread (many at once); the finished ones are queued and their
/// callbacks run on the main thread in dispatchCompletions(), which the world calls at the start of
/// every frame (beginFrame). Every request gets exactly one of its two callbacks:
///  - success with the body, when the server answered with a 2xx status;
///  - failure with a message and a stack-trace text otherwise: a network or TLS failure, a time-out,
///    a status outside 2xx (redirects are not followed), a body over maxBodyBytes, a refused URL.
/// A success callback that throws hands its error to the failure callback of the same request; a
/// failure callback that throws is logged. Callbacks never run inside send().
///
/// TLS peer and host verification are always on. Plain http:// is refused except to loopback hosts
/// (localhost, 127.0.0.0/8, ::1); URLs with user credentials and other schemes are refused.
///
/// Destruction (or shutdown()) ends the transfers in flight at once and drops the callbacks of every
/// request that has not completed yet: at quit nothing is left to call back. It never waits for a
/// transfer: not for a server that does not answer, and not for a host-name lookup that hangs (the
/// resolver's thread is left to end by itself). Should the worker still be busy inside libcurl after a
/// short grace, it is left to finish on its own and shutdown() returns anyway.
class RestClient : public EngineSystem {
public:
    using Success = std::function<void(const std::string& body)>;
    using Failure = std::function<void(const HttpError& error)>;

    explicit RestClient(RestClientOptions options = {});
    ~RestClient() override;
    RestClient(const RestClient&) = delete;
    RestClient& operator=(const RestClient&) = delete;

    /// Starts a request; returns at once.
    void send(HttpRequest request, Success onSuccess, Failure onFailure);

    /// Runs the callbacks of the requests that finished since the last call (main thread). Returns
    /// how many requests it completed.
    int dispatchCompletions();

    /// Requests sent whose callbacks have not run yet.
    std::size_t pending() const;
    /// Blocks up to seconds until some request has finished and waits for dispatchCompletions()
    /// (true), for tests that keep game time from running on while the network answers.
    bool waitForFinished(double seconds);

    /// Ends the worker and the transfers in flight; later sends fail at the next dispatch.
    void shutdown();
    /// After shutdown(): whether the worker had ended when shutdown() returned (false when it was
    /// left to finish on its own).
    bool workerEnded() const;

    /// Largest CA file read, in bytes.
    static constexpr std::size_t kMaxCaFileBytes = 16u * 1024u * 1024u;
    /// Reads a CA file into pem: a regular, readable file of at most kMaxCaFileBytes holding at least
    /// one PEM certificate. Opening and reading never block (a FIFO or a device is refused before
    /// anything is read). On refusal returns false and sets why (one line, without the path).
    static bool loadCaFile(const std::string& path, std::string& pem, std::string* why = nullptr);

    const RestClientOptions& options() const { return options_; }

    /// Whether url may be fetched: https, or http to a loopback host. On refusal, why.
    static bool urlAllowed(const std::string& url, std::string* why = nullptr);

    void beginFrame(World&) override { dispatchCompletions(); }

    /// A finished request as it is handed to its callbacks; requests are numbered from 1 in the
    /// order they are sent.
    struct Answer {
        std::uint64_t request = 0;
        bool ok = false;
        std::string body;
        HttpError error;
    };
    /// Recording a session: tap sees every answer just before its callback runs.
    void setAnswerTap(std::function<void(const Answer&)> tap);
    /// Replaying one: sends start no transfer and answers come only from source, asked once per
    /// dispatch (an answer for a request that is not waiting is dropped).
    void setAnswerSource(std::function<std::vector<Answer>()> source);

private:
    struct Impl;
    RestClientOptions options_;
    std::shared_ptr<Impl> impl_;  // shared with the worker, which may outlive a quick shutdown
};

}  // namespace sp
